pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Shown while the stored sign-in is being checked at start.
Page {
    objectName: "startingPage"
    background: Rectangle { color: Theme.surface }
    LoadingView { anchors.centerIn: parent }
}
