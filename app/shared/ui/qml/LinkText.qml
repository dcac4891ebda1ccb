pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A small underlined link in the primary colour.
Label {
    id: link

    signal clicked()

    font.pixelSize: 12
    font.weight: Font.Bold
    font.underline: true
    color: Theme.primary

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
