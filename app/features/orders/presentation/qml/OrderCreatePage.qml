pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Orders

// The new order: table and covers, the general note, the dishes, the lines and the
// sending to the kitchen. Ctrl+F goes to the dish search; everything answers the keyboard.
Item {
    id: page

    objectName: "orderCreatePage"

    OrderCreatePageController {
        id: controller

        objectName: "orderController"
        onConfirmationRequested: (heading, lines, total) => confirmation.ask(heading, lines, total)
        onSent: (title, message) => {
            result.title = title
            result.text = message
            result.open()
        }
    }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: page.visible && controller.state === PageState.Ready
        onActivated: picker.focusSearch()
    }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        cardWidth: 460
        errorMessage: "Impossibile caricare i tavoli."
        onRetry: controller.retry()
    }

    ScrollView {
        id: scroll

        objectName: "orderScroll"
        anchors.fill: parent
        visible: controller.state === PageState.Ready
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 880)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 0 }

            Card {
                Layout.fillWidth: true
                implicitHeight: tableColumn.implicitHeight + 32

                ColumnLayout {
                    id: tableColumn

                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        Icon { name: "table_restaurant"; color: Theme.primary }
                        Label {
                            objectName: "tableHeading"
                            Layout.fillWidth: true
                            text: controller.tableHeading
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: Theme.onSurface
                        }
                        TextButton {
                            objectName: "clearTableButton"
                            visible: controller.hasTable
                            text: "Deseleziona"
                            onClicked: controller.clearTable()
                        }
                    }
                    TableSelector {
                        Layout.fillWidth: true
                        controller: controller
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label { Layout.fillWidth: true; text: "Coperti"; color: Theme.onSurface; font.weight: Font.DemiBold }
                        IconButton {
                            objectName: "coversMinus"
                            tip: "Meno coperti"
                            iconName: "remove_circle_outline"
                            iconColor: Theme.onSurfaceVariant
                            onClicked: controller.changeCovers(-1)
                        }
                        Label {
                            objectName: "covers"
                            Layout.minimumWidth: 32
                            horizontalAlignment: Text.AlignHCenter
                            text: controller.covers
                            font.pixelSize: 18
                            font.weight: Font.Bold
                            color: Theme.onSurface
                        }
                        IconButton {
                            objectName: "coversPlus"
                            tip: "Più coperti"
                            iconName: "add_circle_outline"
                            iconColor: Theme.primary
                            onClicked: controller.changeCovers(1)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        RowLayout {
                            spacing: 6
                            Icon { name: "sticky_note_2"; size: 18; color: Theme.onSurfaceVariant }
                            Label { text: "Note generali ordine"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                        }
                        TextArea {
                            objectName: "orderNotesField"
                            Accessible.name: "Note generali ordine"
                            // Tab moves on, as in every other field, instead of typing a tab into the note.
                            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                            Layout.fillWidth: true
                            Layout.maximumHeight: font.pixelSize * 2 * 1.4 + topPadding + bottomPadding
                            wrapMode: TextEdit.Wrap
                            text: controller.notes
                            onTextChanged: controller.setNotes(text)
                        }
                    }
                }
            }

            MenuPicker {
                id: picker

                Layout.fillWidth: true
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                OutlinedButton {
                    objectName: "voiceOrderButton"
                    Layout.fillWidth: true
                    enabled: controller.hasTable
                    text: "Ordine vocale"
                    iconName: "mic"
                    onClicked: Navigator.open(Pages.Voice)
                }
                OutlinedButton {
                    objectName: "clearDraftButton"
                    Layout.fillWidth: true
                    enabled: controller.hasLines
                    text: "Svuota"
                    iconName: "cleaning_services"
                    onClicked: controller.clear()
                }
            }

            EmptyState {
                Layout.fillWidth: true
                visible: !controller.hasLines
                title: "Nessun piatto"
                message: "Aggiungi piatti dalla scheda Menu oppure usa l'ordine vocale."
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: controller.hasLines
                spacing: 8

                Label {
                    objectName: "linesHeading"
                    text: controller.linesHeading
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
                Repeater {
                    model: controller.lines
                    delegate: DraftLineTile {
                        Layout.fillWidth: true
                        onQuantityStepped: (position, delta) => controller.changeQuantity(position, delta)
                        onRemoved: position => controller.removeLine(position)
                        onEditRequested: position => editor.edit(position)
                    }
                }
                Card {
                    Layout.fillWidth: true
                    implicitHeight: 56
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        Label { Layout.fillWidth: true; text: "Totale"; font.weight: Font.Bold; color: Theme.onSurface }
                        Label {
                            objectName: "orderTotal"
                            text: controller.total
                            font.pixelSize: 18
                            font.weight: Font.ExtraBold
                            color: Theme.primary
                        }
                    }
                }
            }

            FilledButton {
                objectName: "sendButton"
                Layout.fillWidth: true
                enabled: controller.canSend
                text: controller.submitting ? "" : "CONFERMA E INVIA IN CUCINA"
                iconName: controller.submitting ? "" : "send"
                onClicked: controller.send()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    running: controller.submitting
                    visible: controller.submitting
                }
            }

            Item { Layout.preferredHeight: 16 }
        }
    }

    LineEditorDialog {
        id: editor

        controller: controller
    }

    AppDialog {
        id: confirmation

        property string heading
        property var lines: []
        property string total

        function ask(heading: string, lines: var, total: string) {
            confirmation.heading = heading
            confirmation.lines = lines
            confirmation.total = total
            confirmation.open()
        }

        objectName: "confirmationDialog"
        title: "Conferma ordine"
        cancelText: "Modifica"
        confirmText: "CONFERMA E INVIA IN CUCINA"
        onConfirmed: controller.sendConfirmed()

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6
            Label { text: confirmation.heading; font.weight: Font.DemiBold; color: Theme.onSurface }
            Repeater {
                model: confirmation.lines
                delegate: Label {
                    required property string modelData

                    Layout.fillWidth: true
                    text: modelData
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.outlineVariant }
            Label { text: confirmation.total; font.weight: Font.Bold; color: Theme.onSurface }
        }
    }

    AppDialog {
        id: result

        property alias text: resultText.text

        objectName: "resultDialog"
        cancelText: ""
        confirmText: "OK"

        Label {
            id: resultText

            anchors.left: parent.left
            anchors.right: parent.right
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }
    }
}
