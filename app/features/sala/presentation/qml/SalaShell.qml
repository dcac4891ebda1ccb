pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Sala
import Orvenna.Menu
import Orvenna.Orders
import Orvenna.Tables

// The dining room: menu, new order, outgoing orders and tables, all four kept alive side
// by side so that each keeps its scroll, search and dialogs across a tab switch.
Page {
    id: page

    objectName: "salaShell"
    background: Rectangle { color: Theme.surface }
    header: TopBar {
        title: controller.accessible ? controller.title : "Sala"
        homeWhenNoBack: controller.accessible

        QueueBadge { visible: controller.accessible && count > 0 }
    }
    footer: DepartmentTabBar {
        objectName: "salaTabs"
        visible: controller.accessible
        currentIndex: controller.tab
        onCurrentIndexChanged: controller.tab = currentIndex
        destinations: [
            { label: "Menu", icon: "menu_book" },
            { label: "Ordine", icon: "add_circle" },
            { label: "Uscite", icon: "outbox" },
            { label: "Tavoli", icon: "table_restaurant" }
        ]
    }

    SalaShellController { id: controller; objectName: "salaController" }

    EmptyState {
        objectName: "salaLocked"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: !controller.accessible
        iconName: "lock"
        title: "Reparto non accessibile"
        message: "Il tuo ruolo non ha accesso alla sala. Chiedi al titolare se ti serve."
    }

    // Built only for a member who may enter: pages behind the lock would follow the
    // restaurant's orders (and read them aloud) for someone who cannot see them.
    Repeater {
        objectName: "salaPages"
        model: controller.accessible ? 1 : 0

        StackLayout {
            anchors.fill: parent
            currentIndex: controller.tab

            MenuPage {}
            OrderCreatePage {}
            OutgoingOrdersPage {}
            TablesPage {}
        }
    }
}
