pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Menu

// The kitchen's menu: categories as chips and the dishes as cards; whoever may write the
// menu edits them, everybody else reads them.
Item {
    id: page

    objectName: "menuManagementPage"

    function openDish(dishId: string) {
        const fields = controller.dishForm(dishId)
        if (fields.title !== undefined)
            dishDialog.edit(dishId, fields)
    }

    MenuManagementPageController { id: controller; objectName: "menuManagementController" }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        cardWidth: 460
        loadingMessage: "Caricamento menu..."
        errorMessage: "Impossibile caricare il menu."
        onRetry: controller.retry()
    }

    ScrollView {
        id: scroll

        anchors.fill: parent
        visible: controller.state === PageState.Ready
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth - 32
            x: 16
            spacing: 12

            Item { Layout.preferredHeight: 4 }
            RowLayout {
                Layout.fillWidth: true
                SectionLabel { Layout.fillWidth: true; text: "Categorie" }
                TextButton {
                    objectName: "newCategoryButton"
                    visible: controller.canWrite
                    text: "Categoria"
                    iconName: "add"
                    onClicked: categoryDialog.edit("")
                }
            }
            Label {
                visible: controller.categories.count === 0
                text: "Nessuna categoria. Creane una per iniziare."
                color: Theme.onSurfaceVariant
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: controller.categories
                    delegate: CategoryChip {
                        canWrite: controller.canWrite
                        onEditRequested: categoryId => categoryDialog.edit(categoryId)
                        onDeleteRequested: (categoryId, name) => deleteDialog.ask(categoryId, name)
                    }
                }
            }

            SectionLabel { text: "Piatti (" + controller.dishes.count + ")" }
            EmptyState {
                Layout.fillWidth: true
                visible: controller.dishes.count === 0
                title: "Nessun piatto"
                message: "Aggiungi il primo piatto al menu."
                actionText: controller.canWrite ? "Aggiungi piatto" : ""
                onAction: page.openDish("")
            }
            Repeater {
                model: controller.dishes
                delegate: DishRow {
                    Layout.fillWidth: true
                    canWrite: controller.canWrite
                    onEditRequested: dishId => page.openDish(dishId)
                    onAvailabilityChanged: (dishId, available) => controller.setAvailability(dishId, available)
                    onArchiveRequested: (dishId, name) => archiveDialog.ask(dishId, name)
                }
            }
            Item { Layout.preferredHeight: 88 }
        }
    }

    RoundButton {
        objectName: "newDishButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: controller.canWrite && controller.state === PageState.Ready
        height: 56
        radius: 16
        text: "Piatto"
        icon.name: ""
        highlighted: true
        contentItem: ButtonContent { iconName: "add"; text: "Piatto"; color: Theme.onPrimary; font.weight: Font.DemiBold }
        onClicked: page.openDish("")
        Accessible.name: "Nuovo piatto"
        Accessible.onPressAction: clicked()
    }

    AppDialog {
        id: categoryDialog

        property string categoryId

        function edit(categoryId: string) {
            const fields = controller.categoryForm(categoryId)
            categoryDialog.categoryId = categoryId
            categoryDialog.title = fields.title
            categoryName.text = fields.name
            categoryName.error = ""
            sortOrder.text = fields.sortOrder
            categoryDialog.open()
            categoryName.input.forceActiveFocus()
        }

        objectName: "categoryDialog"
        confirmText: "Salva"
        closesOnConfirm: false
        onConfirmed: {
            categoryName.error = controller.nameError(categoryName.text)
            if (categoryName.error !== "")
                return
            categoryDialog.close()
            controller.saveCategory(categoryDialog.categoryId, categoryName.text, sortOrder.text)
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8
            FormField { id: categoryName; objectName: "categoryNameField"; Layout.fillWidth: true; label: "Nome categoria" }
            FormField {
                id: sortOrder

                objectName: "sortOrderField"
                Layout.fillWidth: true
                label: "Ordinamento"
                inputMethodHints: Qt.ImhDigitsOnly
            }
        }
    }

    DishDialog {
        id: dishDialog

        controller: controller
    }

    AppDialog {
        id: archiveDialog

        property string dishId

        function ask(dishId: string, name: string) {
            archiveDialog.dishId = dishId
            archiveDialog.title = "Archiviare " + name + "?"
            archiveDialog.open()
        }

        objectName: "archiveDialog"
        confirmText: "Archivia"
        onConfirmed: controller.archive(archiveDialog.dishId)

        Label {
            anchors.left: parent.left
            anchors.right: parent.right
            text: "Il piatto non sarà più ordinabile, ma resterà nello storico degli ordini."
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }
    }

    AppDialog {
        id: deleteDialog

        property string categoryId

        function ask(categoryId: string, name: string) {
            deleteDialog.categoryId = categoryId
            deleteDialog.title = "Eliminare \"" + name + "\"?"
            deleteDialog.open()
        }

        objectName: "deleteCategoryDialog"
        confirmText: "Elimina"
        confirmColor: Theme.error
        onConfirmed: controller.deleteCategory(deleteDialog.categoryId)

        Label {
            anchors.left: parent.left
            anchors.right: parent.right
            text: "La categoria può essere eliminata solo se non contiene piatti."
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }
    }
}
