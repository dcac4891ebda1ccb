pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Speech

// The voice order for the draft's table: a tap on the microphone, the words heard, the
// device's quick reading while the backend interprets, then the result to adjust and add
// to the draft. Nothing reaches the kitchen from here.
Page {
    id: page

    objectName: "voiceOrderPage"

    background: Rectangle { color: Theme.surface }
    header: TopBar {
        visible: controller.state !== PageState.NoSession
        title: "Ordine vocale"
    }

    VoiceOrderPageController { id: controller; objectName: "voiceController" }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        cardWidth: 460
        plainNoSession: true
        plainNoSessionColor: Theme.onSurface
        notAllowedName: "voiceNoTable"
        notAllowedIcon: "table_restaurant"
        notAllowedTitle: "Seleziona prima un tavolo"
        notAllowedMessage: "Torna alla schermata ordine e scegli il tavolo."
        errorMessage: "Menu non disponibile."
        onRetry: controller.retry()
    }

    ScrollView {
        id: scroll

        objectName: "voiceScroll"
        anchors.fill: parent
        visible: controller.state === PageState.Ready
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 720)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 8 }

            Label {
                objectName: "voiceHint"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: controller.hint
                color: Theme.onSurfaceVariant
            }
            MicOrb {
                objectName: "micButton"
                Layout.alignment: Qt.AlignHCenter
                enabled: controller.idle
                active: controller.listening
                iconName: controller.listening ? "stop" : "mic"
                text: "Parla"
                onClicked: controller.record()
            }
            Label {
                objectName: "voiceStatus"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: controller.statusText
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: controller.errorMessage !== ""
                spacing: 4
                ErrorBox {
                    objectName: "voiceError"
                    Layout.fillWidth: true
                    message: controller.errorMessage
                }
                TextButton {
                    objectName: "voiceErrorAction"
                    visible: controller.errorActionLabel !== ""
                    text: controller.errorActionLabel
                    onClicked: controller.errorAction()
                }
            }
            SectionCard {
                objectName: "transcriptCard"
                Layout.fillWidth: true
                visible: controller.transcript !== ""
                title: "Trascrizione"
                iconName: "record_voice_over"
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "«" + controller.transcript + "»"
                    font.italic: true
                    color: Theme.onSurface
                }
            }
            VoicePreview {
                objectName: "previewView"
                Layout.fillWidth: true
                visible: !controller.hasResult && controller.showsPreview
                lines: controller.previewLines
            }
            VoiceResult {
                objectName: "resultView"
                Layout.fillWidth: true
                visible: controller.hasResult
                controller: controller
            }
            FilledButton {
                objectName: "addToOrderButton"
                Layout.fillWidth: true
                enabled: controller.idle
                text: "Aggiungi all'ordine"
                iconName: "playlist_add"
                onClicked: controller.addToOrder()
            }
            OutlinedButton {
                objectName: "voiceRetryButton"
                Layout.fillWidth: true
                enabled: controller.idle
                text: "Riprova"
                iconName: "refresh"
                onClicked: controller.record()
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Nessun ordine viene inviato finché non confermi dalla schermata ordine."
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
            Item { Layout.preferredHeight: 16 }
        }
    }
}
