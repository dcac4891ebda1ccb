pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna
import Orvenna.Ui

// «Collega il server»: the program does not know its server yet, or is changing it. An
// address typed or found on the local network is checked before the program opens on it.
ApplicationWindow {
    visible: false
    color: Theme.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary

    ConnectPageController { id: controller; objectName: "connectController" }

    ScrollView {
        objectName: "connectPage"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(parent.width - 48, 560)
            x: (parent.width - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 48 }
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "dns"
                size: 64
                color: Theme.primary
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Collega il server"
                font.pixelSize: 24
                font.weight: Font.ExtraBold
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Scrivi l'indirizzo del server Orvenna del ristorante, oppure cercalo nella rete locale."
                color: Theme.onSurfaceVariant
            }
            FormField {
                id: address

                objectName: "addressField"
                Layout.fillWidth: true
                label: "Indirizzo del server"
                hint: "http://192.168.1.10:54321"
                text: controller.offeredAddress
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                enabled: !controller.connecting
                input.onAccepted: controller.connectTo(address.text)
            }
            ErrorBox {
                objectName: "connectError"
                Layout.fillWidth: true
                message: controller.errorMessage
            }
            FilledButton {
                objectName: "connectButton"
                Layout.fillWidth: true
                enabled: !controller.connecting
                iconName: "link"
                text: controller.connecting ? "Collegamento…" : "Collega"
                onClicked: controller.connectTo(address.text)
            }
            OutlinedButton {
                objectName: "searchButton"
                Layout.fillWidth: true
                enabled: !controller.searching && !controller.connecting
                text: controller.searching ? "Ricerca in corso…" : "Cerca nella rete locale"
                onClicked: controller.search()
            }
            Label {
                objectName: "searchMessage"
                Layout.fillWidth: true
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: controller.searchMessage
                color: Theme.onSurfaceVariant
            }
            Repeater {
                model: controller.found

                ItemDelegate {
                    id: server

                    required property string address
                    required property string name
                    required property int index

                    objectName: "foundServer" + server.index
                    Layout.fillWidth: true
                    enabled: !controller.connecting
                    text: server.name
                    Accessible.name: server.name + ", " + server.address
                    onClicked: {
                        address.text = server.address
                        controller.connectTo(server.address)
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Icon { Layout.preferredWidth: 24; name: "dns"; size: 24; color: Theme.primary }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { text: server.name; font.weight: Font.DemiBold; color: Theme.onSurface }
                            Label { text: server.address; font.pixelSize: 13; color: Theme.onSurfaceVariant }
                        }
                    }
                    background: Rectangle { radius: 12; color: Theme.surfaceContainerHighest }
                }
            }
            Item { Layout.preferredHeight: 24 }
        }
    }
}
