pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Tables

// A run of numbered tables in one go, from one past the highest number listed. "Crea"
// (or Enter in a field) checks both fields and closes only when both pass.
AppDialog {
    id: dialog

    required property TablesPageController tables

    function openNew() {
        countField.text = "1"
        seatsField.text = "4"
        dialog.open()
    }

    function create() {
        countField.error = dialog.tables.countError(countField.text)
        seatsField.error = dialog.tables.seatsError(seatsField.text)
        if (dialog.tables.addTables(countField.text, seatsField.text))
            dialog.close()
    }

    objectName: "addTablesDialog"
    title: "Aggiungi tavoli"
    closesOnConfirm: false
    confirmText: "Crea"
    confirmEnabled: !dialog.tables.busy
    firstField: countField
    onConfirmed: dialog.create()
    onAboutToShow: {
        countField.error = ""
        seatsField.error = ""
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        Label {
            objectName: "firstNumberText"
            Layout.fillWidth: true
            text: "I nuovi tavoli partiranno dal numero " + dialog.tables.nextNumber + "."
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        // A blank hint keeps each label above its text: the fields open filled in.
        FormField {
            id: countField

            objectName: "tableCountField"
            Layout.fillWidth: true
            label: "Quanti tavoli"
            hint: " "
            inputMethodHints: Qt.ImhDigitsOnly
        }
        FormField {
            id: seatsField

            objectName: "seatsPerTableField"
            Layout.fillWidth: true
            label: "Coperti per tavolo"
            hint: " "
            inputMethodHints: Qt.ImhDigitsOnly
        }
    }
}
