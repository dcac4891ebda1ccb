pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Speech

// The backend's interpretation: which interpreter read it, its corrections, the dishes
// with their quantities to adjust, and what it could not place.
Card {
    id: card

    required property VoiceOrderPageController controller

    implicitHeight: body.implicitHeight + 40

    ColumnLayout {
        id: body

        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Risultato"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            StatusChip {
                objectName: "parserChip"
                label: card.controller.parserLabel
                color: card.controller.parserLabel === "IA" ? Theme.tertiary : Theme.primary
            }
        }
        Repeater {
            model: card.controller.corrections
            delegate: Label {
                required property string modelData

                Layout.fillWidth: true
                text: modelData
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
            }
        }
        Repeater {
            model: card.controller.resultLines
            delegate: RowLayout {
                id: line

                required property int position
                required property int quantity
                required property bool adjustable
                required property string title
                required property string details
                required property string note

                objectName: "resultLine" + position
                Layout.fillWidth: true
                spacing: 4

                Icon { visible: !line.adjustable; name: "help_outline"; color: Theme.error }
                IconButton {
                    objectName: "minus"
                    tip: "Togli uno"
                    visible: line.adjustable
                    enabled: line.quantity >= 2
                    iconName: "remove_circle_outline"
                    iconColor: Theme.onSurfaceVariant
                    onClicked: card.controller.changeQuantity(line.position, -1)
                }
                Label {
                    objectName: "quantity"
                    visible: line.adjustable
                    text: line.quantity + "×"
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
                IconButton {
                    objectName: "plus"
                    tip: "Aggiungi uno"
                    visible: line.adjustable
                    iconName: "add_circle_outline"
                    iconColor: Theme.primary
                    onClicked: card.controller.changeQuantity(line.position, 1)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    spacing: 0
                    Label { Layout.fillWidth: true; text: line.title; wrapMode: Text.Wrap; color: Theme.onSurface }
                    Label {
                        Layout.fillWidth: true
                        visible: line.details !== ""
                        text: line.details
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: line.note !== ""
                        text: line.note
                        font.pixelSize: 12
                        color: Theme.error
                    }
                }
            }
        }
        ErrorBox {
            objectName: "unresolvedBox"
            Layout.fillWidth: true
            message: card.controller.unresolvedText
        }
    }
}
