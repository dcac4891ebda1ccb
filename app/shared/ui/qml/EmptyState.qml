pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// What a page shows instead of an empty list: a large icon, a title, an optional hint
// and an optional button that leads somewhere useful.
Item {
    id: root

    // A Material icon name; none when empty.
    property string iconName
    property string title
    property string message
    property string actionText

    signal action

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 4
            visible: root.iconName.length > 0
            name: root.iconName
            size: 56
            color: Theme.outline
        }

        Label {
            Layout.fillWidth: true
            text: root.title
            color: Theme.onSurface
            font.pixelSize: 16
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Label {
            Layout.fillWidth: true
            visible: root.message.length > 0
            text: root.message
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Button {
            id: actionButton

            Layout.topMargin: 12
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            Layout.alignment: Qt.AlignHCenter
            visible: root.actionText.length > 0
            topInset: 0
            bottomInset: 0
            text: root.actionText
            onClicked: root.action()
            Accessible.name: actionButton.text
            Accessible.onPressAction: actionButton.clicked()

            contentItem: Label {
                text: actionButton.text
                color: Theme.onPrimary
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }

            background: Rectangle {
                implicitHeight: 52
                radius: 16
                color: actionButton.down ? Qt.darker(Theme.primary, 1.15)
                                         : actionButton.hovered ? Qt.darker(Theme.primary, 1.07)
                                                                : Theme.primary
            }
        }
    }
}
