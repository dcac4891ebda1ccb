import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Being built.
Page {
    id: page

    objectName: "settingsPage"
    background: Rectangle { color: Theme.surface }
    header: TopBar { title: page.title }

    Label { anchors.centerIn: parent; text: "SettingsPage"; color: Theme.onSurfaceVariant }
}
