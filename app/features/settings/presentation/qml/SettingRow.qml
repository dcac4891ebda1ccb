pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// One row of a settings card: an optional icon, a title with its line below, then
// whatever the caller puts at the end (an edit button) or a chevron when the row opens
// something; such a row answers a tap anywhere.
Item {
    id: row

    property string title
    property string subtitle
    // A Material icon name; none when empty.
    property string iconName
    // The title's and the icon's colour.
    property color colour: Theme.onSurface
    property color chevronColour: Theme.onSurfaceVariant
    property bool opens: false
    default property alias trailing: trailingRow.data

    signal clicked()

    Layout.fillWidth: true
    implicitHeight: Math.max(layout.implicitHeight, 44)

    // A row that opens something is one control, for the keyboard and a screen reader.
    AbstractButton {
        id: opener

        anchors.fill: parent
        visible: row.opens
        focusPolicy: Qt.StrongFocus
        text: row.title
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        Accessible.description: row.subtitle
        Accessible.onPressAction: opener.clicked()
        onClicked: row.clicked()
        background: Rectangle {
            radius: 8
            color: "transparent"
            border.width: opener.visualFocus ? 2 : 0
            border.color: Theme.primary
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
    RowLayout {
        id: layout

        anchors.fill: parent
        spacing: 14

        Icon {
            visible: row.iconName !== ""
            name: row.iconName
            color: row.colour
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                Layout.fillWidth: true
                text: row.title
                font.weight: Font.DemiBold
                color: row.colour
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        Row {
            id: trailingRow

            Layout.alignment: Qt.AlignVCenter
        }
        Icon {
            visible: row.opens
            name: "chevron_right"
            color: row.chevronColour
        }
    }
}
