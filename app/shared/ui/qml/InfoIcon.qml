pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A small "i" in a ring, drawn so that it needs no symbol font.
Rectangle {
    id: icon

    property color tint: "black"

    implicitWidth: 18
    implicitHeight: 18
    radius: width / 2
    color: "transparent"
    border.color: icon.tint
    border.width: 1.5

    Label {
        anchors.centerIn: parent
        text: "i"
        font.pixelSize: 12
        font.weight: Font.Bold
        color: icon.tint
    }
}
