pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A button's inside: an optional icon before the text, centred, both in one colour.
Item {
    id: content

    // A Material icon name; none when empty.
    property string iconName
    property string text
    property font font
    property color color

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: content.iconName !== ""
            name: content.iconName
            size: 18
            color: content.color
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: content.text
            font: content.font
            color: content.color
        }
    }
}
