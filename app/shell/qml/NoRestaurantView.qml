pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna
import Orvenna.Ui

// A signed-in user with no restaurant: create one, or join one with a code.
Item {
    id: view

    required property HomePageController controller

    objectName: "noRestaurantView"

    AppDialog {
        id: createDialog

        title: "Crea un nuovo ristorante"
        confirmText: "Crea"
        closesOnConfirm: false
        firstField: newRestaurant
        onAboutToShow: { newRestaurant.error = ""; newOwner.error = "" }
        onConfirmed: {
            newRestaurant.error = view.controller.nameError(newRestaurant.text)
            newOwner.error = view.controller.nameError(newOwner.text)
            if (view.controller.createRestaurant(newRestaurant.text, newOwner.text))
                createDialog.close()
        }

        ColumnLayout {
            width: parent.width
            spacing: 12
            FormField { id: newRestaurant; Layout.fillWidth: true; label: "Nome ristorante" }
            FormField { id: newOwner; Layout.fillWidth: true; label: "Nome proprietario" }
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(view.width - 48, 520)
            x: (view.width - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 40 }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 72
                height: 72
                radius: 22
                gradient: BrandGradient {}
                Icon { anchors.centerIn: parent; name: "storefront"; size: 36; color: Theme.onPrimary }
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Nessun ristorante collegato"
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.onSurfaceVariant
                text: "Crea un nuovo ristorante oppure unisciti a uno esistente con il codice fornito dal proprietario."
            }
            FilledButton {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: !view.controller.busy
                text: "Crea un nuovo ristorante"
                onClicked: createDialog.open()
            }
            OutlinedButton {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: !view.controller.busy
                text: "Unisciti con un codice"
                onClicked: Navigator.open(Pages.Join)
            }
            ProgressBar { Layout.fillWidth: true; visible: view.controller.busy; indeterminate: true }
        }
    }
}
