import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Being built: a tab of the dining room.
Item {
    objectName: "menuPage"

    Label { anchors.centerIn: parent; text: "MenuPage"; color: Theme.onSurfaceVariant }
}
