pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui
import Orvenna.Auth

// "Recupera password": the address to send the reset link to, starting from the one typed.
AppDialog {
    id: dialog

    required property AuthPageController controller
    // The e-mail typed in the sign-in form when the dialog opens.
    property string emailInput

    title: "Recupera password"
    confirmText: "Invia link"
    firstField: recoveryEmail
    onAboutToShow: recoveryEmail.text = dialog.emailInput.trim()
    onConfirmed: dialog.controller.recoverPassword(recoveryEmail.text.trim())

    FormField {
        id: recoveryEmail

        objectName: "recoveryEmailField"
        width: parent.width
        label: "Email dell'account"
        inputMethodHints: Qt.ImhEmailCharactersOnly
    }
}
