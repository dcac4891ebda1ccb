pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A page that is not built yet: its title and a word on it.
Page {
    id: page

    objectName: "placeholderPage"

    background: Rectangle { color: Theme.surface }
    header: TopBar { title: page.title }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        iconName: "construction"
        title: page.title
        message: "Questa sezione arriverà presto."
    }
}
