pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A location outside the program's pages.
Page {
    id: page

    property string location: ""

    background: Rectangle { color: Theme.surface }
    header: TopBar { title: "Pagina non trovata" }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        iconText: "?"
        title: "Pagina non trovata"
        message: page.location
        actionText: "Vai alla home"
        onAction: Navigator.go("/home")
    }
}
