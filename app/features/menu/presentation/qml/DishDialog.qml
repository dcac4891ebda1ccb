pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Menu

// A new dish or one being changed: name, description, price, category, preparation time,
// availability and the allergens the restaurant declares.
AppDialog {
    id: dialog

    required property MenuManagementPageController controller
    property string dishId
    property var allergenCodes: []

    function edit(dishId: string, fields: var) {
        dialog.dishId = dishId
        dialog.title = fields.title
        name.text = fields.name
        description.text = fields.description
        price.text = fields.price
        category.currentIndex = Math.max(0, category.indexOfValue(fields.categoryId))
        preparationTime.text = fields.preparationTime
        available.checked = fields.available
        dialog.allergenCodes = fields.allergenCodes
        name.error = ""
        price.error = ""
        dialog.open()
        name.input.forceActiveFocus()
    }

    function toggle(code: string) {
        const codes = dialog.allergenCodes.slice()
        const at = codes.indexOf(code)
        if (at < 0)
            codes.push(code)
        else
            codes.splice(at, 1)
        dialog.allergenCodes = codes
    }

    objectName: "dishDialog"
    width: Math.min((parent ? parent.width : 608) - 48, 560)
    confirmText: "Salva"
    closesOnConfirm: false
    onConfirmed: {
        const errors = dialog.controller.dishErrors(name.text, price.text)
        name.error = errors.name ?? ""
        price.error = errors.price ?? ""
        if (name.error !== "" || price.error !== "")
            return
        dialog.close()
        dialog.controller.saveDish(dialog.dishId, name.text, description.text, price.text, category.currentValue,
                                   preparationTime.text, available.checked, dialog.allergenCodes)
    }

    ScrollView {
        anchors.fill: parent
        implicitHeight: Math.min(form.implicitHeight, 460)
        contentWidth: availableWidth

        ColumnLayout {
            id: form

            width: parent.width
            spacing: 8

            FormField { id: name; objectName: "dishNameField"; Layout.fillWidth: true; label: "Nome" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "Descrizione"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                TextArea {
                    id: description

                    objectName: "dishDescriptionField"
                    Accessible.name: "Descrizione"
                    // Tab moves on, as in every other field, instead of typing a tab into the note.
                    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    Layout.fillWidth: true
                    Layout.maximumHeight: font.pixelSize * 2 * 1.4 + topPadding + bottomPadding
                    wrapMode: TextEdit.Wrap
                }
            }
            FormField {
                id: price

                objectName: "dishPriceField"
                Layout.fillWidth: true
                label: "Prezzo (€)"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "Categoria"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                ComboBox {
                    id: category

                    objectName: "dishCategoryField"
                    Accessible.name: "Categoria"
                    Layout.fillWidth: true
                    model: dialog.controller.categories
                    textRole: "name"
                    valueRole: "categoryId"
                }
            }
            FormField {
                id: preparationTime

                objectName: "dishPreparationField"
                Layout.fillWidth: true
                label: "Tempo preparazione (min, facoltativo)"
                inputMethodHints: Qt.ImhDigitsOnly
            }
            Switch {
                id: available

                objectName: "dishAvailableSwitch"
                text: "Disponibile"
                Accessible.name: available.text
                Accessible.onPressAction: {
                    available.toggle()
                    available.toggled()
                }
            }
            Label { text: "Allergeni"; font.weight: Font.Bold; color: Theme.onSurface }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: dialog.controller.allergens
                    delegate: ChoiceChip {
                        required property string code
                        required property string name

                        objectName: "allergen-" + code
                        text: name
                        checked: dialog.allergenCodes.indexOf(code) >= 0
                        onClicked: dialog.toggle(code)
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                text: "Gli allergeni sono dichiarati dal ristorante e non dedotti automaticamente."
                font.pixelSize: 12
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
            }
        }
    }
}
