pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Settings

// «Server»: the address this program talks to; an owner may move it to another server,
// signing out first.
SettingRow {
    id: row

    // The member owns the restaurant.
    property bool owner: false

    objectName: "serverRow"
    title: "Server"
    subtitle: controller.address
    iconName: "dns"

    ServerRowController { id: controller; objectName: "serverRowController" }

    IconButton {
        objectName: "changeServerButton"
        tip: "Cambia server"
        visible: row.owner && controller.canChange
        onClicked: confirm.open()
        iconName: "edit"
        iconColor: Theme.primary
    }

    AppDialog {
        id: confirm

        objectName: "changeServerDialog"
        parent: Overlay.overlay
        title: "Cambiare server?"
        confirmText: "Esci e cambia server"
        onConfirmed: controller.changeServer()

        Label {
            width: parent.width
            text: "Per collegarti a un altro server esci dall'account su questo computer. I dati restano sul server attuale."
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
