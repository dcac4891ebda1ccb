pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Auth

// Sign-in, registration of a new restaurant, and the e-mailed code that confirms it.
Page {
    id: page

    objectName: "authPage"
    readonly property bool registering: controller.view === AuthPageController.Register
    readonly property bool coding: controller.view === AuthPageController.VerifyOtp

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.surface }
            GradientStop {
                position: 1
                color: Qt.tint(Theme.surface, Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g,
                                                     Theme.primaryContainer.b, 0.45))
            }
        }
    }

    AuthPageController { id: controller; objectName: "authController" }

    function submit() {
        controller.submitCredentials(restaurantName.text, ownerName.text, email.text, password.text,
                                     confirmation.text, phone.text, terms.checked)
    }

    Dialog {
        id: recovery

        title: "Recupera password"
        anchors.centerIn: parent
        modal: true
        width: Math.min(page.width - 48, 420)
        onAboutToShow: {
            recoveryEmail.text = email.text.trim()
            recoveryEmail.input.forceActiveFocus()
        }
        background: Rectangle { radius: 24; color: Theme.surfaceContainerHigh }

        FormField {
            id: recoveryEmail

            width: parent.width
            label: "Email dell'account"
            inputMethodHints: Qt.ImhEmailCharactersOnly
        }
        footer: DialogButtonBox {
            TextButton { text: "Annulla"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            TextButton { text: "Invia link"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: controller.recoverPassword(recoveryEmail.text.trim())
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        FadeSlideIn {
            width: Math.min(page.width - 32, 480)
            x: (page.width - width) / 2

            ColumnLayout {
                width: parent.width
                spacing: 16

                Item { Layout.preferredHeight: 24 }
                BrandMark {
                    Layout.alignment: Qt.AlignHCenter
                    size: 84
                    radius: 26
                    glow: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Orvenna"
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                    font.letterSpacing: -0.6
                    color: Theme.onSurface
                }
                Label {
                    id: subtitle

                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.onSurfaceVariant
                    text: page.coding ? "Un ultimo passo per proteggere il tuo account."
                        : page.registering ? "Crea il tuo ristorante in meno di un minuto."
                        : "Bentornato! Accedi per gestire sala e cucina."
                    Behavior on text {
                        SequentialAnimation {
                            NumberAnimation { target: subtitle; property: "opacity"; to: 0; duration: 110 }
                            PropertyAction {}
                            NumberAnimation { target: subtitle; property: "opacity"; to: 1; duration: 110 }
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true
                    // While the forms cross-fade the card holds the taller of the two.
                    implicitHeight: Math.max(credentials.visible ? credentials.implicitHeight : 0,
                                             codeForm.visible ? codeForm.implicitHeight : 0) + 40

                    states: State {
                        name: "coding"
                        when: page.coding
                        PropertyChanges { target: credentials; opacity: 0 }
                        PropertyChanges { target: codeForm; opacity: 1 }
                    }
                    // The form that arrives eases out, the one that leaves eases in.
                    transitions: [
                        Transition {
                            to: "coding"
                            NumberAnimation { target: credentials; property: "opacity"; duration: 260; easing.type: Easing.InCubic }
                            NumberAnimation { target: codeForm; property: "opacity"; duration: 260; easing.type: Easing.OutCubic }
                        },
                        Transition {
                            from: "coding"
                            NumberAnimation { target: credentials; property: "opacity"; duration: 260; easing.type: Easing.OutCubic }
                            NumberAnimation { target: codeForm; property: "opacity"; duration: 260; easing.type: Easing.InCubic }
                        }
                    ]

                    ColumnLayout {
                        id: credentials

                        visible: opacity > 0
                        enabled: !page.coding
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 20
                        spacing: 12

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            enabled: !controller.busy

                            Repeater {
                                model: [{ view: AuthPageController.SignIn, label: "Accedi" }, { view: AuthPageController.Register, label: "Crea ristorante" }]

                                Button {
                                    id: segment

                                    required property var modelData
                                    readonly property bool selected: controller.view === modelData.view

                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1 // equal halves
                                    implicitHeight: 44
                                    text: modelData.label
                                    font.capitalization: Font.MixedCase
                                    font.weight: Font.DemiBold
                                    onClicked: controller.view = modelData.view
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
                            shown: page.registering

                            SectionLabel { iconName: "storefront"; text: "Il tuo ristorante" }
                            FormField {
                                id: restaurantName

                                objectName: "restaurantNameField"
                                Layout.fillWidth: true
                                label: "Nome ristorante"
                                error: controller.fieldErrors.restaurantName ?? ""
                            }
                            FormField {
                                id: ownerName

                                objectName: "ownerNameField"
                                Layout.fillWidth: true
                                label: "Nome proprietario"
                                error: controller.fieldErrors.ownerName ?? ""
                            }
                            FormField {
                                id: phone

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
                            error: controller.fieldErrors.email ?? ""
                        }
                        FormField {
                            id: password

                            objectName: "passwordField"
                            Layout.fillWidth: true
                            label: "Password"
                            echoMode: showPassword.checked ? TextInput.Normal : TextInput.Password
                            error: controller.fieldErrors.password ?? ""
                            onAccepted: {
                                if (controller.busy)
                                    return
                                page.submit()
                                if (page.registering)
                                    confirmation.input.forceActiveFocus()
                            }

                            RevealButton { id: showPassword }
                        }
                        Collapsible {
                            Layout.fillWidth: true
                            shown: page.registering

                            PasswordStrengthMeter {
                                Layout.fillWidth: true
                                readonly property var strength: controller.passwordStrength(password.text)
                                score: strength.score
                                label: strength.label
                            }
                            FormField {
                                id: confirmation

                                objectName: "confirmationField"
                                Layout.fillWidth: true
                                label: "Conferma password"
                                echoMode: showConfirmation.checked ? TextInput.Normal : TextInput.Password
                                error: controller.fieldErrors.confirmation ?? ""

                                RevealButton { id: showConfirmation }
                            }
                            RowLayout {
                                spacing: 0

                                CheckBox { id: terms; objectName: "termsBox"; enabled: !controller.busy }
                                Label { text: "Accetto i "; color: Theme.onSurface }
                                LinkText { text: "Termini d'uso"; onClicked: Navigator.open(Pages.LegalTerms) }
                                Label { text: " e l'"; color: Theme.onSurface }
                                LinkText { text: "Informativa privacy"; onClicked: Navigator.open(Pages.LegalPrivacy) }
                            }
                        }
                        Collapsible {
                            Layout.fillWidth: true
                            shown: !page.registering

                            TextButton {
                                Layout.alignment: Qt.AlignRight
                                enabled: !controller.busy
                                text: "Password dimenticata?"
                                onClicked: recovery.open()
                            }
                        }
                        ErrorBox {
                            objectName: "errorBox"
                            Layout.fillWidth: true
                            message: controller.errorMessage
                        }
                        FilledButton {
                            objectName: "submitButton"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 52
                            enabled: !controller.busy
                            text: controller.busy ? "" : page.registering ? "Crea ristorante" : "Accedi"
                            onClicked: page.submit()
                            BusyIndicator { anchors.centerIn: parent; running: controller.busy; height: 28; width: 28 }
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
                            enabled: !controller.busy
                            text: "Continua con Google"
                            onClicked: controller.signInWithGoogle()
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

                    ColumnLayout {
                        id: codeForm

                        opacity: 0
                        visible: opacity > 0
                        enabled: page.coding
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 20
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
                                  + (controller.pendingEmail !== "" ? controller.pendingEmail : email.text)
                                  + ". Inseriscilo qui sotto per attivare l'account."
                        }
                        FormField {
                            id: code

                            objectName: "codeField"
                            Layout.fillWidth: true
                            label: "000000"
                            maximumLength: 6
                            horizontalAlignment: TextInput.AlignHCenter
                            inputMethodHints: Qt.ImhDigitsOnly
                            font.pixelSize: 24
                            font.letterSpacing: 8
                            onAccepted: if (!controller.busy) controller.verifyCode(code.text, email.text)
                        }
                        ErrorBox { Layout.fillWidth: true; message: controller.errorMessage }
                        FilledButton {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 52
                            enabled: !controller.busy
                            objectName: "verifyButton"
                            text: controller.busy ? "" : "Verifica e accedi"
                            onClicked: controller.verifyCode(code.text, email.text)
                            BusyIndicator { anchors.centerIn: parent; running: controller.busy; height: 28; width: 28 }
                        }
                        TextButton {
                            objectName: "resendButton"
                            Layout.fillWidth: true
                            enabled: !controller.busy && controller.cooldown < 1
                            text: controller.cooldown > 0 ? "Reinvia codice tra " + controller.cooldown + " s" : "Reinvia codice"
                            onClicked: controller.resendCode(email.text)
                        }
                        TextButton {
                            Layout.alignment: Qt.AlignHCenter
                            enabled: !controller.busy
                            iconName: "arrow_back"
                            text: "Modifica email"
                            onClicked: controller.view = AuthPageController.Register
                        }
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 6

                    Icon { name: "lock"; size: 14; color: Theme.onSurfaceVariant }
                    Label {
                        text: "Connessione cifrata · i dati restano nel tuo ristorante"
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 0
                    Label { text: "Continuando accetti i "; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                    LinkText { text: "Termini d'uso"; onClicked: Navigator.open(Pages.LegalTerms) }
                    Label { text: " e l'"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                    LinkText { text: "Informativa privacy"; onClicked: Navigator.open(Pages.LegalPrivacy) }
                }
                Item { Layout.preferredHeight: 24 }
            }
        }
    }
}
