pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Kitchen
import Orvenna.Printing

// The kitchen's live board: to prepare and outgoing, side by side from 1000 pixels up,
// as two tabs with their counts below; new orders are read aloud as they arrive.
Item {
    id: page

    objectName: "kitchenOrdersPage"

    readonly property bool wide: width >= 1000

    KitchenOrdersPageController { id: controller; objectName: "boardController" }
    KitchenPrinterController { id: printer; objectName: "boardPrinter" }

    LiveFeedBar {
        id: feedBar

        objectName: "boardFeed"
        anchors { top: parent.top; left: parent.left; right: parent.right; margins: 16 }
        visible: controller.state === PageState.Ready
            || controller.state === PageState.Empty
        interrupted: controller.interrupted
        reason: controller.interruption
        updatedAt: controller.updatedAt
    }

    PrinterBar {
        id: printerBar

        objectName: "printerBar"
        anchors {
            top: feedBar.visible ? feedBar.bottom : parent.top
            left: parent.left
            right: parent.right
            margins: 16
            topMargin: feedBar.visible ? 8 : 16
        }
        problem: printer.problem
    }

    // Whatever the board shows, below the feed's freshness and the printer's trouble.
    Item {
        id: body

        anchors {
            top: printerBar.visible ? printerBar.bottom : feedBar.visible ? feedBar.bottom : parent.top
            left: parent.left
            right: parent.right
            bottom: parent.bottom
        }
    }

    PageStateView {
        anchors.fill: body
        pageState: controller.state
        cardWidth: 460
        loadingMessage: "Caricamento ordini..."
        errorMessage: "Impossibile caricare gli ordini."
        onRetry: controller.retry()
        emptyName: "noOrders"
        emptyIcon: "receipt_long"
        emptyTitle: "Nessun ordine attivo"
        emptyMessage: "Gli ordini inviati dalla sala appariranno qui in tempo reale."
    }

    ColumnLayout {
        anchors.fill: body
        anchors.margins: 16
        visible: controller.state === PageState.Ready
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon { name: "record_voice_over"; color: Theme.primary }
            Label { Layout.fillWidth: true; text: "Leggi gli ordini ad alta voce"; color: Theme.onSurface }
            Switch {
                id: readAloud

                objectName: "readAloudSwitch"
                checked: controller.readAloud
                onToggled: controller.readAloud = checked
                Accessible.name: "Leggi gli ordini ad alta voce"
                Accessible.onPressAction: {
                    readAloud.toggle()
                    readAloud.toggled()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: controller.counts !== ""
            spacing: 8
            Icon { name: "restaurant"; color: Theme.primary }
            Label {
                objectName: "preparationCounts"
                Layout.fillWidth: true
                text: "In preparazione: " + controller.counts
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
        }

        TabBar {
            id: groups

            objectName: "boardTabs"
            Layout.fillWidth: true
            visible: !page.wide
            TabButton {
                text: "Da preparare (" + controller.toPrepare.count + ")"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
            TabButton {
                text: "In uscita (" + controller.outgoing.count + ")"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }

        Item {
            id: columns

            // Two equal columns when wide; the chosen tab's alone when narrow.
            readonly property real columnWidth: page.wide ? (width - 16) / 2 : width

            Layout.fillWidth: true
            Layout.fillHeight: true

            KitchenColumn {
                objectName: "toPrepareColumn"
                width: columns.columnWidth
                height: columns.height
                visible: page.wide || groups.currentIndex === 0
                headed: page.wide
                name: "Da preparare"
                orders: controller.toPrepare
                controller: controller
                printer: printer
                onCancelRequested: (orderId, number) => cancelDialog.ask(orderId, number)
            }
            KitchenColumn {
                objectName: "outgoingColumn"
                x: page.wide ? columns.columnWidth + 16 : 0
                width: columns.columnWidth
                height: columns.height
                visible: page.wide || groups.currentIndex === 1
                headed: page.wide
                name: "In uscita"
                orders: controller.outgoing
                recallable: controller.recallable
                controller: controller
                printer: printer
                onCancelRequested: (orderId, number) => cancelDialog.ask(orderId, number)
            }
        }
    }

    AppDialog {
        id: cancelDialog

        property string orderId

        function ask(orderId: string, number: string) {
            cancelDialog.orderId = orderId
            cancelDialog.title = "Annullare l'ordine " + number + "?"
            reason.text = ""
            cancelDialog.open()
            reason.input.forceActiveFocus()
        }

        objectName: "cancelDialog"
        cancelText: "No"
        confirmText: "Annulla ordine"
        confirmColor: Theme.error
        onConfirmed: controller.cancel(cancelDialog.orderId, reason.text)

        FormField {
            id: reason

            objectName: "cancelReason"
            anchors.left: parent.left
            anchors.right: parent.right
            label: "Motivo (facoltativo)"
        }
    }
}
