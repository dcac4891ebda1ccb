import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Being built: a tab of the dining room.
Item {
    objectName: "tablesPage"

    Label { anchors.centerIn: parent; text: "TablesPage"; color: Theme.onSurfaceVariant }
}
