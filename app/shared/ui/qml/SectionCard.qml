pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// A card opening with an icon badge and a title. Its children are laid out in a column
// below the title (give them Layout.fillWidth to stretch), and the card grows to fit.
Card {
    id: root

    property string title
    // A Material icon name.
    property string iconName
    default property alias content: body.data

    implicitWidth: column.implicitWidth + 40
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 12
                color: Theme.primaryContainer

                Icon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: 18
                    color: Theme.onPrimaryContainer
                }
            }

            Label {
                Layout.fillWidth: true
                text: root.title
                color: Theme.onSurface
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }

        ColumnLayout {
            id: body

            Layout.fillWidth: true
            spacing: 8
        }
    }
}
