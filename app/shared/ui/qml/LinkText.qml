pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A small underlined link in the primary colour; a link for the keyboard and for a
// screen reader too.
AbstractButton {
    id: link

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    padding: 0
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 12
    font.weight: Font.Bold
    font.underline: true
    Accessible.role: Accessible.Link
    Accessible.name: link.text
    Accessible.onPressAction: link.clicked()
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()

    contentItem: Label {
        id: label

        text: link.text
        font: link.font
        color: Theme.primary
    }
    background: Rectangle {
        visible: link.activeFocus
        color: "transparent"
        border.color: Theme.primary
        radius: 4
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
