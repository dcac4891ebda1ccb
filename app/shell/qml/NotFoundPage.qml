pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A location outside the program's pages.
Page {
    id: page

    // Where the user wanted to go, as it was when the page opened.
    property string location: ""

    Component.onCompleted: page.location = Navigator.location
    background: Rectangle { color: Theme.surface }
    header: TopBar { title: "Pagina non trovata" }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        iconName: "search_off"
        title: "Pagina non trovata"
        message: page.location
        actionText: "Vai alla home"
        onAction: Navigator.goTo(Pages.Home)
    }
}
