pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Menu

// The dining room's menu: a search, the categories as chips and the dishes to add to
// the order being composed.
Item {
    id: page

    objectName: "menuPage"

    // A Material filter chip: a check when selected, the tonal fill of the selection.
    component FilterChip: AbstractButton {
        id: chip

        property bool selected

        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: chip.selected
        Accessible.name: chip.text
        Accessible.onPressAction: chip.clicked()
        implicitHeight: 32
        implicitWidth: chipRow.implicitWidth + 24
        contentItem: Item {
            Row {
                id: chipRow

                anchors.centerIn: parent
                spacing: 6

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: chip.selected
                    name: "check"
                    size: 18
                    color: Theme.onSecondaryContainer
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.text
                    font.weight: Font.Medium
                    color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                }
            }
        }
        background: Rectangle {
            radius: 8
            color: chip.selected ? Theme.secondaryContainer
                                 : chip.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.06)
                                                : "transparent"
            border.width: chip.selected ? 0 : 1
            border.color: Theme.outlineVariant
        }
    }

    MenuPageController { id: controller; objectName: "menuController" }

    // Ctrl+F reaches the search from anywhere in this tab, and only while it is shown.
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: page.visible && controller.state === PageState.Ready
        onActivated: search.forceActiveFocus()
    }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        loadingMessage: "Caricamento menu..."
        errorMessage: "Impossibile caricare il menu."
        onRetry: controller.retry()
        emptyName: "emptyMenu"
        emptyIcon: "restaurant_menu"
        emptyTitle: "Menu vuoto"
        // Dishes are made in the kitchen: say where, and take whoever may make them there.
        emptyMessage: "Il ristorante non ha ancora inserito piatti. I piatti si aggiungono in Cucina → Menu."
        emptyActionText: controller.canManageMenu ? "Apri Cucina → Menu" : ""
        onEmptyAction: controller.openMenuManagement()
    }

    ColumnLayout {
        id: content

        readonly property real columnWidth: Math.min(page.width - 32, 880)

        anchors.fill: parent
        anchors.topMargin: 16
        visible: controller.state === PageState.Ready
        spacing: 12

        TextField {
            id: search

            objectName: "searchField"
            Accessible.name: "Cerca piatto o ingrediente"
            Layout.preferredWidth: content.columnWidth
            Layout.preferredHeight: 52
            Layout.alignment: Qt.AlignHCenter
            leftPadding: 48
            rightPadding: 48
            placeholderText: "Cerca piatto o ingrediente"
            onTextChanged: controller.query = text
            background: Rectangle {
                radius: 26
                color: Theme.surfaceContainerHigh
                border.width: search.activeFocus ? 2 : 0
                border.color: Theme.primary
            }

            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: Theme.onSurfaceVariant
            }
            IconButton {
                objectName: "clearSearch"
                tip: "Cancella ricerca"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text !== ""
                onClicked: search.clear()
                iconName: "close"
                iconColor: Theme.onSurfaceVariant
            }
        }

        Flickable {
            Layout.preferredWidth: content.columnWidth
            Layout.preferredHeight: chips.implicitHeight
            Layout.alignment: Qt.AlignHCenter
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chips

                spacing: 8

                FilterChip {
                    objectName: "allChip"
                    text: "Tutti"
                    selected: controller.selectedCategory === ""
                    onClicked: controller.selectedCategory = ""
                }
                Repeater {
                    model: controller.categories

                    FilterChip {
                        id: categoryChip

                        required property string categoryId
                        required property string name

                        objectName: "categoryChip-" + name
                        text: name
                        selected: controller.selectedCategory === categoryId
                        onClicked: controller.selectedCategory = selected ? "" : categoryId
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: dishList

                objectName: "dishList"
                anchors.fill: parent
                topMargin: 4
                bottomMargin: 88 // room for the message bar over the last card
                spacing: 12
                clip: true
                visible: controller.dishes.count > 0
                model: controller.dishes
                ScrollBar.vertical: ScrollBar {}

                delegate: MenuItemCard {
                    id: dish

                    width: content.columnWidth
                    x: (ListView.view.width - width) / 2
                    onAdd: controller.addToOrder(dish.dishId)
                }
            }
            EmptyState {
                objectName: "noDishFound"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: controller.dishes.count === 0
                iconName: "search_off"
                title: "Nessun piatto trovato"
            }
        }
    }
}
