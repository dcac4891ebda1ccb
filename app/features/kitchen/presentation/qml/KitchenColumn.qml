pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Kitchen
import Orvenna.Printing

// One group of the board: its name and count, the «Richiama» list when it has one, then
// its orders or "Nessun ordine".
ColumnLayout {
    id: column

    property string name
    // The heading with the count; the board's tabs carry it when narrow.
    property bool headed: true
    // The group's orders, a list model.
    property var orders
    // The orders «Richiama» can still call back, a list model; none for this group when null.
    property var recallable: null
    property KitchenOrdersPageController controller
    property KitchenPrinterController printer

    signal cancelRequested(string orderId, string number)

    spacing: 8

    Label {
        visible: column.headed
        text: column.name + " (" + column.orders.count + ")"
        font.pixelSize: 16
        font.weight: Font.Bold
        color: Theme.onSurface
    }
    RecallList {
        objectName: "recallList"
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        visible: column.recallable !== null && column.recallable.count > 0
        orders: column.recallable
        onRecall: orderId => column.controller.recall(orderId)
    }
    Label {
        visible: column.orders.count === 0
        text: "Nessun ordine"
        color: Theme.onSurfaceVariant
    }
    ListView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12
        clip: true
        model: column.orders
        delegate: OrderCard {
            width: ListView.view.width
            canCancel: column.controller.canCancel
            canReprint: column.printer !== null && column.printer.canReprint
            onReprint: orderId => column.printer.reprint(orderId)
            onMarkOutgoing: orderId => column.controller.markOutgoing(orderId)
            onSpeak: orderId => column.controller.speak(orderId)
            onAcknowledgeAllergens: orderId => column.controller.acknowledgeAllergens(orderId)
            onRecall: orderId => column.controller.recall(orderId)
            onCancelRequested: (orderId, number) => column.cancelRequested(orderId, number)
        }
    }
}
