pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Auth

// The e-mailed code that confirms a new account, with its resend and the way back.
ColumnLayout {
    id: form

    required property AuthPageController controller
    // The e-mail typed in the credentials form, for an account whose code went nowhere else.
    property string emailInput

    spacing: 12
    // The code is the one thing to type here.
    onVisibleChanged: if (visible) code.input.forceActiveFocus()

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 64
        height: 64
        radius: 32
        color: Theme.primaryContainer
        Icon {
            anchors.centerIn: parent
            name: "mail_outline"
            size: 30
            color: Theme.onPrimaryContainer
        }
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: "Controlla la tua email"
        font.pixelSize: 20
        font.weight: Font.Bold
        color: Theme.onSurface
    }
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.onSurfaceVariant
        text: "Abbiamo inviato un codice di verifica a "
              + (form.controller.pendingEmail !== "" ? form.controller.pendingEmail : form.emailInput)
              + ". Inseriscilo qui sotto per attivare l'account."
    }
    FormField {
        id: code

        objectName: "codeField"
        Layout.fillWidth: true
        label: "000000"
        spokenName: "Codice di verifica"
        maximumLength: 6
        horizontalAlignment: TextInput.AlignHCenter
        inputMethodHints: Qt.ImhDigitsOnly
        font.pixelSize: 24
        font.letterSpacing: 8
        onAccepted: if (!form.controller.busy) form.controller.verifyCode(code.text, form.emailInput)
    }
    ErrorBox { Layout.fillWidth: true; message: form.controller.errorMessage }
    FilledButton {
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        enabled: !form.controller.busy
        objectName: "verifyButton"
        text: form.controller.busy ? "" : "Verifica e accedi"
        onClicked: form.controller.verifyCode(code.text, form.emailInput)
        BusyIndicator { anchors.centerIn: parent; running: form.controller.busy; height: 28; width: 28 }
    }
    TextButton {
        objectName: "resendButton"
        Layout.fillWidth: true
        enabled: !form.controller.busy && form.controller.cooldown < 1
        text: form.controller.cooldown > 0 ? "Reinvia codice tra " + form.controller.cooldown + " s" : "Reinvia codice"
        onClicked: form.controller.resendCode(form.emailInput)
    }
    TextButton {
        Layout.alignment: Qt.AlignHCenter
        enabled: !form.controller.busy
        iconName: "arrow_back"
        text: "Modifica email"
        onClicked: form.controller.view = AuthPageController.Register
    }
}
