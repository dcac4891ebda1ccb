pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Orders

// The orders this device keeps because the kitchen has not got them yet: waiting for the
// server, or refused by it. Each can be sent again at once or deleted.
Page {
    id: page

    objectName: "offlineQueuePage"
    background: Rectangle { color: Theme.surface }
    header: TopBar { title: page.title }

    OfflineQueueController { id: controller; objectName: "queueController" }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        cardWidth: 460
        errorMessage: "Impossibile leggere gli ordini in coda."
        onRetry: controller.reload()
        emptyName: "queueEmpty"
        emptyIcon: "cloud_done"
        emptyTitle: "Nessun ordine in coda"
        emptyMessage: "Tutti gli ordini di questo dispositivo sono arrivati in cucina."
    }

    Label {
        id: explanation

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        visible: controller.state === PageState.Ready
        text: "Questi ordini sono salvati sul dispositivo e non sono ancora in cucina. Quelli in coda partono da soli appena il server risponde."
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }

    ListView {
        objectName: "queueList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: explanation.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: controller.state === PageState.Ready
        spacing: 12
        clip: true
        model: controller.orders

        delegate: QueuedOrderCard {
            width: ListView.view.width
            onRetry: operationId => controller.retry(operationId)
            onDiscard: (operationId, tableLabel) => discardDialog.ask(operationId, tableLabel)
        }
    }

    AppDialog {
        id: discardDialog

        property string operationId
        property string tableLabel

        function ask(operationId: string, tableLabel: string) {
            discardDialog.operationId = operationId
            discardDialog.tableLabel = tableLabel
            discardDialog.open()
        }

        objectName: "discardDialog"
        title: "Eliminare l'ordine?"
        confirmText: "Elimina"
        confirmColor: Theme.error
        onConfirmed: controller.discard(discardDialog.operationId)

        Label {
            anchors.left: parent.left
            anchors.right: parent.right
            text: "L'ordine (" + discardDialog.tableLabel + ") non verrà inviato in cucina e sarà cancellato da questo dispositivo."
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
