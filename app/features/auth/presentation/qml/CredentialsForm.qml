pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Auth

// The credentials form: signing in, or registering a restaurant with its owner's
// account. Both share the e-mail and the password, so switching loses nothing typed.
ColumnLayout {
    id: form

    required property AuthPageController controller
    readonly property bool registering: form.controller.view === AuthPageController.Register
    // What the code form and the recovery dialog start from.
    readonly property string emailText: email.text

    // "Password dimenticata?" was pressed.
    signal recoveryRequested()

    function submit() {
        form.controller.submitCredentials(restaurantName.text, ownerName.text, email.text, password.text,
                                          confirmation.text, phone.text, terms.checked)
    }

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        enabled: !form.controller.busy

        Repeater {
            model: [{ view: AuthPageController.SignIn, label: "Accedi" }, { view: AuthPageController.Register, label: "Crea ristorante" }]

            Button {
                id: segment

                required property var modelData
                readonly property bool selected: form.controller.view === modelData.view

                objectName: modelData.view === AuthPageController.Register ? "registerTab" : "signInTab"
                Layout.fillWidth: true
                Layout.preferredWidth: 1 // equal halves
                implicitHeight: 44
                text: modelData.label
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                onClicked: form.controller.view = modelData.view
                Accessible.name: segment.text
                Accessible.onPressAction: segment.clicked()
                contentItem: Label {
                    text: segment.text
                    font: segment.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: segment.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                }
                background: Rectangle {
                    radius: 22
                    color: segment.selected ? Theme.secondaryContainer : "transparent"
                    border.color: Theme.outline
                }
            }
        }
    }

    Collapsible {
        Layout.fillWidth: true
        shown: form.registering

        SectionLabel { iconName: "storefront"; text: "Il tuo ristorante" }
        FormField {
            id: restaurantName

            objectName: "restaurantNameField"
            Layout.fillWidth: true
            label: "Nome ristorante"
            error: form.controller.fieldErrors.restaurantName ?? ""
        }
        FormField {
            id: ownerName

            objectName: "ownerNameField"
            Layout.fillWidth: true
            label: "Nome proprietario"
            error: form.controller.fieldErrors.ownerName ?? ""
        }
        FormField {
            id: phone

            objectName: "phoneField"
            Layout.fillWidth: true
            label: "Telefono (facoltativo)"
            inputMethodHints: Qt.ImhDialableCharactersOnly
        }
        SectionLabel { iconName: "person_outline"; text: "Il tuo account" }
    }
    FormField {
        id: email

        objectName: "emailField"
        Layout.fillWidth: true
        label: "Email"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText
        error: form.controller.fieldErrors.email ?? ""
    }
    FormField {
        id: password

        objectName: "passwordField"
        Layout.fillWidth: true
        label: "Password"
        echoMode: showPassword.checked ? TextInput.Normal : TextInput.Password
        error: form.controller.fieldErrors.password ?? ""
        onAccepted: {
            if (form.controller.busy)
                return
            form.submit()
            if (form.registering)
                confirmation.input.forceActiveFocus()
        }

        RevealButton { id: showPassword }
    }
    Collapsible {
        Layout.fillWidth: true
        shown: form.registering

        PasswordStrengthMeter {
            objectName: "strengthMeter"
            Layout.fillWidth: true
            readonly property var strength: form.controller.passwordStrength(password.text)
            score: strength.score
            label: strength.label
        }
        FormField {
            id: confirmation

            objectName: "confirmationField"
            Layout.fillWidth: true
            label: "Conferma password"
            echoMode: showConfirmation.checked ? TextInput.Normal : TextInput.Password
            error: form.controller.fieldErrors.confirmation ?? ""

            RevealButton { id: showConfirmation }
        }
        RowLayout {
            spacing: 0

            CheckBox {
                id: terms

                objectName: "termsBox"
                enabled: !form.controller.busy
                Accessible.name: "Accetto i Termini d'uso e l'Informativa privacy"
                Accessible.onPressAction: if (terms.enabled) terms.toggle()
            }
            Label { text: "Accetto i "; color: Theme.onSurface }
            LinkText { text: "Termini d'uso"; onClicked: Navigator.open(Pages.LegalTerms) }
            Label { text: " e l'"; color: Theme.onSurface }
            LinkText { text: "Informativa privacy"; onClicked: Navigator.open(Pages.LegalPrivacy) }
        }
    }
    Collapsible {
        Layout.fillWidth: true
        shown: !form.registering

        TextButton {
            Layout.alignment: Qt.AlignRight
            enabled: !form.controller.busy
            text: "Password dimenticata?"
            onClicked: form.recoveryRequested()
        }
    }
    ErrorBox {
        objectName: "errorBox"
        Layout.fillWidth: true
        message: form.controller.errorMessage
    }
    FilledButton {
        objectName: "submitButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        enabled: !form.controller.busy
        text: form.controller.busy ? "" : form.registering ? "Crea ristorante" : "Accedi"
        onClicked: form.submit()
        BusyIndicator { anchors.centerIn: parent; running: form.controller.busy; height: 28; width: 28 }
    }
    RowLayout {
        Layout.fillWidth: true
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }
        Label { text: "oppure"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }
    }
    OutlinedButton {
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        enabled: !form.controller.busy
        text: "Continua con Google"
        onClicked: form.controller.signInWithGoogle()
        contentItem: Row {
            spacing: 10
            leftPadding: (parent.width - googleLabel.implicitWidth - 28) / 2

            GoogleMark { anchors.verticalCenter: parent.verticalCenter }
            Label {
                id: googleLabel

                anchors.verticalCenter: parent.verticalCenter
                text: "Continua con Google"
                color: Theme.onSurface
                font.weight: Font.Medium
            }
        }
    }
    TextButton {
        Layout.alignment: Qt.AlignHCenter
        text: "Ho un codice ristorante / invito"
        onClicked: Navigator.open(Pages.Join)
    }
}
