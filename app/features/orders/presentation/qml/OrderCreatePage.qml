import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Being built: a tab of the dining room.
Item {
    objectName: "orderCreatePage"

    Label { anchors.centerIn: parent; text: "OrderCreatePage"; color: Theme.onSurfaceVariant }
}
