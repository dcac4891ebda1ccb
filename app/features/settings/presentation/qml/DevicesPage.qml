pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Settings

// The machines that entered the restaurant, for the owner to revoke.
Page {
    id: page

    objectName: "devicesPage"
    background: Rectangle { color: Theme.surface }
    header: TopBar {
        visible: controller.state !== PageState.NoSession
        title: page.title
    }

    DevicesPageController { id: controller; objectName: "devicesController" }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        plainNoSession: true
        notAllowedName: "notAllowed"
        notAllowedTitle: "Accesso non autorizzato"
        errorMessage: controller.errorMessage
        onRetry: controller.retry()
        emptyIcon: "devices"
        emptyTitle: "Nessun dispositivo"
        emptyMessage: "I dispositivi compaiono al primo accesso al ristorante."
    }

    ListView {
        id: list

        objectName: "devicesList"
        anchors.fill: parent
        anchors.margins: 16
        visible: controller.state === PageState.Ready
        spacing: 8
        model: controller.devices

        delegate: Card {
            id: card

            required property string deviceId
            required property string name
            required property string detail
            required property string iconName
            required property bool revoked

            width: ListView.view.width
            implicitHeight: row.implicitHeight + 32

            RowLayout {
                id: row

                anchors.fill: parent
                anchors.margins: 16
                spacing: 16

                Icon { name: card.iconName; color: Theme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: card.name
                        font.weight: Font.Bold
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: card.detail
                        color: Theme.onSurfaceVariant
                        elide: Text.ElideRight
                    }
                }
                IconButton {
                    objectName: "revoke-" + card.name
                    visible: !card.revoked
                    iconName: "block"
                    iconColor: Theme.error
                    tip: "Revoca dispositivo"
                    Accessible.name: "Revoca dispositivo " + card.name
                    onClicked: {
                        confirm.deviceId = card.deviceId
                        confirm.open()
                    }
                }
                StatusChip {
                    visible: card.revoked
                    label: "Revocato"
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    AppDialog {
        id: confirm

        property string deviceId

        objectName: "revokeDialog"
        title: "Revocare il dispositivo?"
        confirmText: "Revoca"
        onConfirmed: controller.revoke(confirm.deviceId)

        Label {
            width: parent.width
            text: "Il dispositivo dovrà effettuare nuovamente l'accesso."
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
