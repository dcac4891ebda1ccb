import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Being built: a tab of the dining room.
Item {
    objectName: "outgoingOrdersPage"

    Label { anchors.centerIn: parent; text: "OutgoingOrdersPage"; color: Theme.onSurfaceVariant }
}
