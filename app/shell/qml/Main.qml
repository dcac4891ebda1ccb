pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui
import Orvenna.Auth
import Orvenna.Employees
import Orvenna.Settings
import Orvenna.Sala
import Orvenna.Kitchen
import Orvenna.Orders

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
    // Behind a dialog the page darkens, in the dark theme too (the style's own dimming
    // turns a dark page light grey).
    Component {
        id: dimming

        Rectangle { color: Qt.rgba(0, 0, 0, Theme.dark ? 0.6 : 0.32) }
    }
    Component.onCompleted: {
        Overlay.overlay.modal = dimming
        Overlay.overlay.modeless = dimming
    }

    // Tab to a control below the fold, and the page scrolls it into view.
    FocusFollower { window: window }

    // The page of each route of the router's table; a route whose page is not built yet
    // shows the placeholder.
    readonly property var pageOf: ({
        starting: startingPage,
        auth: authPage,
        join: joinPage,
        home: homePage,
        legalTerms: termsPage,
        legalPrivacy: privacyPage,
        devices: devicesPage,
        sala: salaPage,
        offlineQueue: offlineQueuePage,
        kitchen: kitchenPage,
        voice: voicePage,
        employees: employeesPage,
        settings: settingsPage,
        notFound: notFoundPage
    })

    function show(kind: string) {
        const page = window.pageOf[Navigator.page] ?? placeholderPage
        if (kind === "push")
            pages.push(page, { title: Navigator.title })
        else if (kind === "back")
            pages.pop()
        else
            pages.replace(null, page, { title: Navigator.title })
    }

    Component {
        id: startingPage

        Page {
            objectName: "startingPage"
            background: Rectangle { color: Theme.surface }
            LoadingView { anchors.centerIn: parent }
        }
    }
    Component { id: authPage; AuthPage {} }
    Component { id: joinPage; JoinPage {} }
    Component { id: homePage; HomePage {} }
    // What the legal documents say of the restaurant, for whichever is opened.
    LegalFields { id: legalFields }

    Component { id: termsPage; LegalPage { source: "assets/legal/terms_it.md"; fields: legalFields.values } }
    Component { id: privacyPage; LegalPage { source: "assets/legal/privacy_it.md"; fields: legalFields.values } }
    Component { id: placeholderPage; PlaceholderPage {} }
    Component { id: devicesPage; DevicesPage {} }
    Component { id: salaPage; SalaShell {} }
    Component { id: offlineQueuePage; OfflineQueuePage {} }
    Component { id: kitchenPage; KitchenShell {} }
    Component { id: voicePage; VoiceOrderPage {} }
    Component { id: employeesPage; EmployeesPage {} }
    Component { id: settingsPage; SettingsPage {} }
    Component { id: notFoundPage; NotFoundPage {} }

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

        Component.onCompleted: window.show("go")
    }

    Connections {
        target: Navigator
        function onNavigated(kind: string) { window.show(kind) }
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
