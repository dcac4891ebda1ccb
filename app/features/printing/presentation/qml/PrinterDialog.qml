pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Printing

// «Stampante cucina»: the printer's address, a test slip, and this machine as the one
// that prints the kitchen's tickets.
AppDialog {
    id: dialog

    required property KitchenPrinterController printer

    objectName: "printerDialog"
    title: "Stampante cucina"
    cancelText: "Chiudi"
    confirmText: dialog.printer.printsHere ? "Salva indirizzo" : "Stampa da questo computer"
    confirmIcon: "print"
    confirmEnabled: !dialog.printer.busy && address.text.trim() !== ""
    firstField: address
    onAboutToShow: {
        dialog.printer.reload()
        address.text = dialog.printer.address
    }
    onConfirmed: dialog.printer.choose(address.text)

    ColumnLayout {
        width: parent.width
        spacing: 12

        Label {
            objectName: "printerStation"
            Layout.fillWidth: true
            text: dialog.printer.stationLine
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        FormField {
            id: address

            objectName: "printerAddress"
            Layout.fillWidth: true
            label: "Indirizzo della stampante"
            hint: "192.168.1.50:9100"
        }
        Label {
            Layout.fillWidth: true
            text: "Un solo computer per ristorante stampa le comande: sceglilo qui, sul computer accanto alla stampante. Ogni ordine nuovo esce una volta sola."
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        OutlinedButton {
            objectName: "testPrintButton"
            text: "Stampa di prova"
            enabled: !dialog.printer.busy && address.text.trim() !== ""
            onClicked: dialog.printer.testPrint(address.text)
        }
    }
}
