pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Speech

// The kitchen's listening: one spoken command per activation, or the same typed, and the
// log of commands with the backend's answers, newest first.
Item {
    id: page

    objectName: "kitchenListenPage"

    KitchenListenPageController { id: controller; objectName: "listenController" }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: !controller.hasSession
        iconName: "lock"
        title: "Sessione non disponibile"
    }

    ScrollView {
        id: scroll

        objectName: "listenScroll"
        anchors.fill: parent
        visible: controller.hasSession
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 760)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 0 }

            Card {
                Layout.fillWidth: true
                implicitHeight: listening.implicitHeight + 48

                ColumnLayout {
                    id: listening

                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 12

                    MicOrb {
                        objectName: "listenIndicator"
                        // It shows the state; the button below works it.
                        Accessible.role: Accessible.Indicator
                        Accessible.name: controller.hearing ? "In ascolto" : "Ascolto disattivato"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 136
                        implicitHeight: 136
                        enabled: false
                        dimmed: false
                        duration: 250
                        active: controller.hearing
                        iconName: controller.hearing ? "graphic_eq" : controller.listening ? "mic" : "mic_off"
                        restColor: Theme.surfaceContainerHighest
                        restIconColor: Theme.onSurfaceVariant
                    }
                    Label {
                        objectName: "listenTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: controller.title
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: controller.listening ? Theme.error : Theme.onSurface
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Pronuncia: «Tavolo 5 in uscita»"
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        objectName: "listenPartial"
                        Layout.fillWidth: true
                        visible: controller.partialTranscript !== ""
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "«" + controller.partialTranscript + "»"
                        font.italic: true
                        color: Theme.onSurface
                    }
                    FilledButton {
                        objectName: "listenToggle"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: Math.min(parent.width, 320)
                        text: controller.listening ? "Disattiva ascolto" : "Attiva ascolto"
                        iconName: controller.listening ? "stop" : "mic"
                        fillColor: controller.listening ? Theme.error : Theme.primary
                        labelColor: controller.listening ? Theme.onError : Theme.onPrimary
                        onClicked: controller.listening ? controller.stop() : controller.start()
                    }
                    Label {
                        objectName: "listenError"
                        Layout.fillWidth: true
                        visible: controller.errorMessage !== ""
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: controller.errorMessage
                        color: Theme.error
                    }
                    TextButton {
                        objectName: "listenRetry"
                        Layout.alignment: Qt.AlignHCenter
                        visible: controller.canRetry
                        text: "Riprova"
                        iconName: controller.retrySends ? "send" : "mic"
                        onClicked: controller.retry()
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "Comando manuale"
                iconName: "keyboard"

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    TextField {
                        id: command

                        function send() {
                            if (controller.send(command.text))
                                command.text = ""
                        }

                        objectName: "commandField"
                        Accessible.name: "Comando manuale"
                        Layout.fillWidth: true
                        placeholderText: "Tavolo 5 in uscita"
                        onAccepted: command.send()
                    }
                    IconButton {
                        objectName: "commandSend"
                        tip: "Invia"
                        iconName: "send"
                        iconColor: Theme.primary
                        onClicked: command.send()
                    }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Il comando manuale usa lo stesso parser e la stessa validazione del comando vocale."
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }

            Label {
                text: "Registro comandi"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            EmptyState {
                objectName: "emptyLog"
                Layout.fillWidth: true
                visible: controller.log.count === 0
                iconName: "history"
                title: "Nessun comando registrato"
                message: "I comandi riconosciuti e le relative risposte appariranno qui."
            }
            Repeater {
                model: controller.log
                delegate: Card {
                    id: entry

                    required property int index
                    required property string command
                    required property string message
                    required property bool executed
                    required property string time

                    objectName: "logEntry" + index
                    Layout.fillWidth: true
                    implicitHeight: entryRow.implicitHeight + 24

                    RowLayout {
                        id: entryRow

                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12

                        Icon {
                            name: entry.executed ? "check_circle" : "error"
                            color: entry.executed ? Theme.success : Theme.error
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: entry.command
                                font.weight: Font.DemiBold
                                color: Theme.onSurface
                            }
                            Label {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: entry.message
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Label {
                            Layout.alignment: Qt.AlignTop
                            text: entry.time
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "L'audio non viene registrato in modo permanente. La modalità resta attiva solo con l'app in primo piano; su iOS l'ascolto continuo in background non è supportato."
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }

            Item { Layout.preferredHeight: 16 }
        }
    }
}
