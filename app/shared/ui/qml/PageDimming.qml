import QtQuick
import Orvenna.Ui

// What darkens the page behind a modal dialog, in the dark theme too: the style's own
// dimming turns a dark page light grey.
Rectangle {
    color: Qt.rgba(0, 0, 0, Theme.dark ? 0.6 : 0.32)
}
