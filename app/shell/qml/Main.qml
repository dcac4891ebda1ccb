pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui

// The program's window: the router's pages in a stack, the message bar above them.
ApplicationWindow {
    id: window

    visible: false
    color: Theme.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface
    // Behind a popup the page darkens, as it does behind an AppDialog.
    Component {
        id: dimming

        PageDimming { }
    }
    Component.onCompleted: {
        Overlay.overlay.modal = dimming
        Overlay.overlay.modeless = dimming
    }

    // Tab to a control below the fold, and the page scrolls it into view.
    FocusFollower { window: window }

    // The router's page, drawn by the screen its route names.
    function show(move: int) {
        if (move === Navigator.Pushed)
            pages.push(Navigator.screen, Navigator.screenArguments)
        else if (move === Navigator.Back)
            pages.pop()
        else
            pages.replace(null, Navigator.screen, Navigator.screenArguments)
    }

    StackView {
        id: pages

        objectName: "pages"
        anchors.fill: parent
        // Pages enter by fading forward, on every platform.
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

        Component.onCompleted: window.show(Navigator.Replaced)
    }

    Connections {
        target: Navigator
        function onNavigated(move: int) { window.show(move) }
    }

    MessageBar {
        id: bar

        objectName: "messageBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        // Above a page's bottom tabs, never over their labels.
        anchors.bottomMargin: 16 + (pages.currentItem && pages.currentItem.footer && pages.currentItem.footer.visible
                                    ? pages.currentItem.footer.height : 0)
        width: Math.min(parent.width - 32, 560)
        visible: Messages.text !== ""
        text: Messages.text
        actionText: Messages.actionText
        onActionTriggered: Messages.trigger()
        onDismissed: Messages.dismiss()

        // Every message shown gets its full time, also one that replaces another.
        Timer {
            id: dismissal

            onTriggered: Messages.dismiss()
        }
        Connections {
            target: Messages
            function onChanged() {
                dismissal.stop()
                if (Messages.text !== "" && Messages.timeout > 0) {
                    dismissal.interval = Messages.timeout
                    dismissal.start()
                }
            }
        }
    }
}
