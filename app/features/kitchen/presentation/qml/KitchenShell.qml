pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Kitchen
import Orvenna.Menu
import Orvenna.Speech

// The kitchen: the live board, the menu and the listening, all three kept alive side by
// side so that a running capture and the command log survive a tab switch.
Page {
    id: page

    objectName: "kitchenShell"
    background: Rectangle { color: Theme.surface }
    header: TopBar {
        title: controller.accessible ? controller.title : "Cucina"
        homeWhenNoBack: controller.accessible
    }
    footer: DepartmentTabBar {
        objectName: "kitchenTabs"
        visible: controller.accessible
        currentIndex: controller.tab
        onCurrentIndexChanged: controller.tab = currentIndex
        destinations: [
            { label: "Ordini", icon: "receipt_long" },
            { label: "Menu", icon: "menu_book" },
            { label: "Ascolto", icon: "hearing" }
        ]
    }

    KitchenShellController { id: controller; objectName: "kitchenController" }

    EmptyState {
        objectName: "kitchenLocked"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: !controller.accessible
        iconName: "lock"
        title: "Reparto non accessibile"
        message: "Il tuo ruolo non ha accesso alla cucina. Chiedi al titolare se ti serve."
    }

    // Built only for a member who may enter: pages behind the lock would follow the
    // restaurant's orders (and read them aloud) for someone who cannot see them.
    Repeater {
        objectName: "kitchenPages"
        model: controller.accessible ? 1 : 0

        StackLayout {
            anchors.fill: parent
            currentIndex: controller.tab

            KitchenOrdersPage {}
            MenuManagementPage {}
            KitchenListenPage {}
        }
    }
}
