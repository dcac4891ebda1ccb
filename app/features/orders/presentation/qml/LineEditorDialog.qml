pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Orders

// Changes one line: quantity, the course it goes with, what to leave out, add, and how
// the dish is to be made (one field for variants and notes alike).
AppDialog {
    id: editor

    required property OrderCreatePageController controller
    property int position: -1
    property int quantity: 1
    property int course: 0
    property var courses: []

    function edit(position: int) {
        const fields = editor.controller.lineEditor(position)
        editor.position = position
        editor.title = fields.dishName
        editor.quantity = fields.quantity
        editor.courses = fields.courses
        editor.course = fields.course
        removals.text = fields.removals
        additions.text = fields.additions
        variants.text = fields.variants
        editor.open()
        removals.input.forceActiveFocus()
    }

    objectName: "lineEditor"
    confirmText: "Salva"
    onConfirmed: editor.controller.saveLine(editor.position, editor.quantity, removals.text, additions.text,
                                            variants.text, editor.course)

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        RowLayout {
            Label { Layout.fillWidth: true; text: "Quantità"; color: Theme.onSurface; font.weight: Font.DemiBold }
            IconButton {
                objectName: "editorMinus"
                iconName: "remove_circle_outline"
                iconColor: Theme.onSurfaceVariant
                tip: "Togli uno"
                onClicked: editor.quantity = Math.max(1, editor.quantity - 1)
            }
            Label {
                objectName: "editorQuantity"
                text: editor.quantity
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            IconButton {
                objectName: "editorPlus"
                iconName: "add_circle_outline"
                iconColor: Theme.primary
                tip: "Aggiungi uno"
                onClicked: editor.quantity += 1
            }
        }
        Label { text: "Portata"; color: Theme.onSurface; font.weight: Font.DemiBold }
        Flow {
            objectName: "courseChoice"
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: editor.courses
                delegate: ChoiceChip {
                    id: chip

                    required property string modelData
                    required property int index

                    objectName: "course-" + chip.modelData
                    text: chip.modelData
                    checked: editor.course === chip.index
                    onClicked: editor.course = chip.index
                }
            }
        }
        FormField { id: removals; objectName: "removalsField"; Layout.fillWidth: true; label: "Senza (separati da virgola)"; hint: "pepe, mozzarella" }
        FormField { id: additions; objectName: "additionsField"; Layout.fillWidth: true; label: "Aggiunte (separate da virgola)"; hint: "parmigiano, limone" }
        FormField { id: variants; objectName: "variantsField"; Layout.fillWidth: true; label: "Variante / nota"; hint: "ben cotta, salsa a parte" }
    }
}
