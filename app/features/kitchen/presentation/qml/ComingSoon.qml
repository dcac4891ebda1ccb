import QtQuick
import Orvenna.Ui

// A kitchen tab that is not built yet.
Item {
    id: tab

    property string title

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        iconName: "construction"
        title: tab.title
        message: "Questa sezione arriverà presto."
    }
}
