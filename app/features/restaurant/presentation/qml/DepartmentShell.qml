pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Restaurant
import Orvenna.Orders

// A department (the dining room, the kitchen): its tabs from the route table, all kept
// alive side by side so that each keeps its scroll, search, dialogs, a running capture
// and the command log across a tab switch.
Page {
    id: page

    objectName: controller.name + "Shell"
    background: Rectangle { color: Theme.surface }
    header: TopBar {
        title: controller.accessible ? controller.title : page.title
        homeWhenNoBack: controller.accessible

        Repeater {
            model: controller.accessible && controller.showsQueue ? 1 : 0

            QueueBadge {}
        }
    }
    footer: DepartmentTabBar {
        objectName: controller.name + "Tabs"
        visible: controller.accessible
        currentIndex: controller.tab
        onCurrentIndexChanged: controller.tab = currentIndex
        destinations: controller.tabs
    }

    DepartmentShellController { id: controller; objectName: controller.name + "Controller" }

    EmptyState {
        objectName: controller.name + "Locked"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: !controller.accessible
        iconName: "lock"
        title: "Reparto non accessibile"
        message: controller.lockedMessage
    }

    // Built only for a member who may enter: pages behind the lock would follow the
    // restaurant's orders (and read them aloud) for someone who cannot see them.
    Repeater {
        objectName: controller.name + "Pages"
        model: controller.accessible ? 1 : 0

        StackLayout {
            anchors.fill: parent
            currentIndex: controller.tab

            Repeater {
                model: controller.tabs

                Loader {
                    required property string screen

                    source: screen
                }
            }
        }
    }
}
