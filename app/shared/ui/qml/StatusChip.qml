pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Small pill naming a state; each screen picks the colour that means that state.
Item {
    id: root

    property string label
    property color color: Theme.primary

    implicitWidth: caption.implicitWidth + 20
    implicitHeight: caption.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.15)
        border.width: 1
        border.color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.40)
    }

    Label {
        id: caption

        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        text: root.label
        color: root.color
        font.pixelSize: 12
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
