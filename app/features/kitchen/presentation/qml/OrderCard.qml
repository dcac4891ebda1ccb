pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// One order on the kitchen's board: table and number, time, covers and dishes, each dish
// with its changes, and the actions.
Card {
    id: card

    required property string orderId
    required property string title
    required property string number
    required property string detail
    required property string notes
    required property var items
    required property bool outgoing
    required property bool busy
    property bool canCancel: false

    signal markOutgoing(string orderId)
    signal speak(string orderId)
    signal cancelRequested(string orderId, string number)

    objectName: "order-" + number
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 16
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: card.title
                font.pixelSize: 18
                font.weight: Font.ExtraBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label { text: card.number; font.weight: Font.Bold; color: Theme.primary }
            ToolButton {
                objectName: "speakButton"
                ToolTip.text: "Leggi ordine ad alta voce"
                ToolTip.visible: hovered
                contentItem: Icon { name: "volume_up"; color: Theme.primary }
                onClicked: card.speak(card.orderId)
            }
        }
        Label { text: card.detail; color: Theme.onSurfaceVariant }
        Label {
            Layout.fillWidth: true
            visible: card.notes !== ""
            text: card.notes
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.outlineVariant }
        Repeater {
            model: card.items
            delegate: ColumnLayout {
                id: item

                required property var modelData

                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: item.modelData.line
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                    }
                    StatusChip { visible: item.modelData.ready; label: "Pronto"; color: "#388E3C" }
                }
                Label {
                    Layout.fillWidth: true
                    visible: item.modelData.details !== ""
                    text: item.modelData.details
                    color: Theme.error
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: item.modelData.note !== ""
                    text: item.modelData.note
                    font.italic: true
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 8
            OutlinedButton {
                Layout.fillWidth: true
                visible: card.outgoing
                enabled: false
                text: "In uscita · attesa ritiro"
            }
            FilledButton {
                objectName: "outgoingButton"
                Layout.fillWidth: true
                visible: !card.outgoing
                enabled: !card.busy
                text: "IN USCITA"
                onClicked: card.markOutgoing(card.orderId)
            }
            ToolButton {
                objectName: "cancelButton"
                visible: card.canCancel
                enabled: !card.busy
                ToolTip.text: "Annulla ordine"
                ToolTip.visible: hovered
                contentItem: Icon { name: "delete_outline"; color: card.busy ? Theme.outline : Theme.error }
                onClicked: card.cancelRequested(card.orderId, card.number)
            }
        }
    }
}
