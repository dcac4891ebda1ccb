pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Orders

// What the kitchen has put at the pass and nobody has taken yet, coloured by the wait.
Item {
    id: page

    objectName: "outgoingOrdersPage"

    OutgoingOrdersPageController {
        id: controller

        objectName: "outgoingController"
        onProblemReportRequested: departureId => problemDialog.ask(departureId)
    }

    HeldCourses {
        id: heldCourses

        objectName: "heldCourses"
        anchors { top: parent.top; left: parent.left; right: parent.right; margins: 16 }
    }

    // The departures, below the courses waiting for «marcia».
    Item {
        id: body

        anchors {
            top: heldCourses.visible ? heldCourses.bottom : parent.top
            left: parent.left
            right: parent.right
            bottom: parent.bottom
        }
    }

    PageStateView {
        anchors.fill: body
        pageState: controller.state
        cardWidth: 460
        loadingMessage: "Caricamento uscite..."
        errorMessage: "Impossibile caricare le uscite."
        onRetry: controller.retry()
        emptyName: "noDepartures"
        emptyIcon: "outbox"
        emptyTitle: "Nessun ordine in uscita"
        emptyMessage: "Quando la cucina segna un tavolo in uscita, lo vedrai qui."
    }

    ListView {
        id: list

        objectName: "departuresList"
        anchors.fill: body
        anchors.margins: 16
        visible: controller.state === PageState.Ready
        spacing: 12
        clip: true
        model: controller.departures

        delegate: DepartureCard {
            width: ListView.view.width
            onTakeCharge: departureId => controller.takeCharge(departureId)
            onDeliver: departureId => controller.deliver(departureId)
            onReportProblem: departureId => problemDialog.ask(departureId)
        }
    }

    AppDialog {
        id: problemDialog

        property string departureId

        function ask(departureId: string) {
            problemDialog.departureId = departureId
            description.text = ""
            problemDialog.open()
            description.forceActiveFocus()
        }

        objectName: "problemDialog"
        title: "Segnala problema"
        confirmText: "Invia"
        onConfirmed: controller.reportProblem(problemDialog.departureId, description.text)

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 4
            Label { text: "Descrizione"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            TextArea {
                id: description

                objectName: "problemDescription"
                Accessible.name: "Descrizione"
                // Tab moves on, as in every other field, instead of typing a tab into the note.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                Layout.fillWidth: true
                // Up to three lines before it scrolls.
                Layout.maximumHeight: implicitHeight > 0 ? font.pixelSize * 3 * 1.4 + topPadding + bottomPadding : -1
                placeholderText: "Es. piatto freddo, ordine errato..."
                wrapMode: TextEdit.Wrap
            }
        }
    }
}
