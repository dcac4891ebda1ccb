pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// One order this device keeps: its table, dishes and time, whether the server refused it
// and why, and the two ways out of the queue.
Card {
    id: card

    required property string operationId
    required property string tableLabel
    required property string dishes
    required property string timeLabel
    required property bool refused
    required property string statusLabel
    required property string reason
    required property bool busy

    signal retry(string operationId)
    signal discard(string operationId, string tableLabel)

    objectName: "queued-" + tableLabel
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Icon {
                name: card.refused ? "error" : "schedule_send"
                size: 28
                color: card.refused ? Theme.error : Theme.tertiary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: card.tableLabel
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: card.timeLabel
                    color: Theme.onSurfaceVariant
                }
            }
            StatusChip {
                objectName: "queueStatus"
                label: card.statusLabel
                color: card.refused ? Theme.error : Theme.tertiary
            }
        }

        Label {
            objectName: "queuedDishes"
            Layout.fillWidth: true
            text: card.dishes
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: reasonText.implicitHeight + 16
            radius: 12
            color: card.refused ? Theme.errorContainer : Theme.surfaceContainerHigh
            Label {
                id: reasonText

                objectName: "queueReason"
                anchors.fill: parent
                anchors.margins: 8
                text: "Motivo: " + card.reason
                color: card.refused ? Theme.onErrorContainer : Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            OutlinedButton {
                objectName: "discardButton"
                Layout.fillWidth: true
                enabled: !card.busy
                text: "Elimina"
                iconName: "delete"
                onClicked: card.discard(card.operationId, card.tableLabel)
            }
            FilledButton {
                objectName: "retryButton"
                Layout.fillWidth: true
                enabled: !card.busy
                text: card.busy ? "" : "Riprova"
                iconName: card.busy ? "" : "refresh"
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: card.busy
                    visible: card.busy
                }
                onClicked: card.retry(card.operationId)
            }
        }
    }
}
