pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Menu
import Orvenna.Orders

// "Seleziona i piatti": a search, the category chips and the dishes, each added with
// one press (or the first one with Enter in the search).
SectionCard {
    id: picker

    // Puts the cursor in the search field.
    function focusSearch() {
        search.input.forceActiveFocus()
        search.input.selectAll()
    }

    title: "Seleziona i piatti"
    iconName: "restaurant_menu"

    MenuPageController { id: controller; objectName: "menuPickerController" }

    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: controller.state === PageState.Loading
        running: visible
    }
    Label {
        visible: controller.state === PageState.Error || controller.state === PageState.NoSession
        text: "Menu non disponibile."
        color: Theme.error
    }
    Label {
        Layout.fillWidth: true
        visible: controller.state === PageState.Empty
        text: "Menu vuoto: aggiungi piatti da Cucina → Menu."
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: controller.state === PageState.Ready
        spacing: 12

        FormField {
            id: search

            objectName: "dishSearch"
            Layout.fillWidth: true
            label: "Cerca piatto o ingrediente"
            input.leftPadding: 44
            onTextChanged: controller.query = text
            onAccepted: controller.pickFirst()

            IconButton {
                tip: "Cancella"
                visible: search.text !== ""
                focusPolicy: Qt.NoFocus
                iconName: "close"
                iconSize: 20
                iconColor: Theme.onSurfaceVariant
                onClicked: search.text = ""
            }
            Icon {
                parent: search.input
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: Theme.onSurfaceVariant
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: chips.implicitHeight
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true

            Row {
                id: chips

                spacing: 8

                ChoiceChip {
                    objectName: "pickerChip-Tutti"
                    text: "Tutti"
                    checked: controller.selectedCategory === ""
                    onClicked: controller.selectedCategory = ""
                }
                Repeater {
                    model: controller.categories
                    delegate: ChoiceChip {
                        required property string categoryId
                        required property string name

                        objectName: "pickerChip-" + name
                        text: name
                        checked: controller.selectedCategory === categoryId
                        onClicked: controller.selectedCategory = checked ? "" : categoryId
                    }
                }
            }
        }

        Label {
            objectName: "pickerNoDish"
            visible: controller.dishes.count === 0
            text: "Nessun piatto trovato"
            color: Theme.onSurfaceVariant
        }

        ListView {
            id: dishes

            objectName: "pickerDishList"
            Layout.fillWidth: true
            Layout.preferredHeight: 300
            visible: controller.dishes.count > 0
            clip: true
            model: controller.dishes
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: dish

                required property string dishId
                required property string name
                required property string detail
                required property bool canAdd
                required property var allergenMarks
                required property int index

                objectName: "pickerDish-" + name
                width: ListView.view.width
                enabled: canAdd
                text: "Aggiungi " + dish.name
                Accessible.role: Accessible.Button
                Accessible.description: dish.detail
                Accessible.name: dish.text
                Accessible.onPressAction: if (dish.enabled) dish.clicked()
                onClicked: controller.pick(dishId)

                contentItem: RowLayout {
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: dish.name
                            elide: Text.ElideRight
                            font.weight: Font.DemiBold
                            color: dish.canAdd ? Theme.onSurface : Theme.onSurfaceVariant
                        }
                        Label {
                            Layout.fillWidth: true
                            text: dish.detail
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                    AllergenMarks {
                        allergens: dish.allergenMarks
                        iconsOnly: true
                    }
                    IconButton {
                        objectName: "pickerAdd-" + dish.name
                        tip: "Aggiungi"
                        enabled: dish.canAdd
                        focusPolicy: Qt.NoFocus
                        iconName: "add_circle"
                        iconColor: dish.canAdd ? Theme.primary : Theme.outline
                        onClicked: controller.pick(dish.dishId)
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    visible: dish.index < controller.dishes.count - 1
                    color: Theme.outlineVariant
                }
            }
        }
    }
}
