pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Tables

// A new table, or the number and seats of one. "Salva" (or Enter in a field) checks
// both fields and closes only when both pass.
AppDialog {
    id: dialog

    required property TablesPageController tables
    // Empty for a new table.
    property string tableId

    function openNew() {
        dialog.tableId = ""
        numberField.text = ""
        seatsField.text = "4"
        dialog.open()
    }

    function openFor(tableId: string, number: int, seats: int) {
        dialog.tableId = tableId
        numberField.text = number
        seatsField.text = seats
        dialog.open()
    }

    function save() {
        numberField.error = dialog.tables.numberError(numberField.text)
        seatsField.error = dialog.tables.seatsError(seatsField.text)
        if (dialog.tables.saveTable(dialog.tableId, numberField.text, seatsField.text))
            dialog.close()
    }

    objectName: "tableDialog"
    title: dialog.tableId === "" ? "Nuovo tavolo" : "Modifica tavolo"
    closesOnConfirm: false
    confirmText: "Salva"
    confirmEnabled: !dialog.tables.busy
    firstField: numberField
    onConfirmed: dialog.save()
    onAboutToShow: {
        numberField.error = ""
        seatsField.error = ""
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        // A blank hint keeps each label above its text: the fields open filled in.
        FormField {
            id: numberField

            objectName: "tableNumberField"
            Layout.fillWidth: true
            label: "Numero tavolo"
            hint: " "
            inputMethodHints: Qt.ImhDigitsOnly
        }
        FormField {
            id: seatsField

            objectName: "seatsField"
            Layout.fillWidth: true
            label: "Coperti"
            hint: " "
            inputMethodHints: Qt.ImhDigitsOnly
        }
    }
}
