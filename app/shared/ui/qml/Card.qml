pragma ComponentBehavior: Bound
import QtQuick
import Orvenna.Ui

// The one card surface of the app. Children are placed by the caller, who also gives
// the card its height (usually the content's height plus margins).
Rectangle {
    radius: 22
    color: Theme.card

    // Two faint layers peeking out below stand in for elevation 1.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.04)
    }
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.08)
    }
}
