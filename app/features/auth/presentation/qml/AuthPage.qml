pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Auth

// Sign-in, registration of a new restaurant, and the e-mailed code that confirms it: the
// brand, the card holding the form in use, and what the connection and the terms say.
Page {
    id: page

    objectName: "authPage"
    readonly property bool registering: auth.view === AuthPageController.Register
    readonly property bool coding: auth.view === AuthPageController.VerifyOtp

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

    AuthPageController { id: auth; objectName: "authController" }

    RecoveryDialog {
        id: recovery

        controller: auth
        emailInput: credentials.emailText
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

                    CredentialsForm {
                        id: credentials

                        objectName: "credentialsForm"
                        controller: auth
                        visible: opacity > 0
                        enabled: !page.coding
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 20
                        onRecoveryRequested: recovery.open()
                    }
                    CodeForm {
                        id: codeForm

                        objectName: "codeForm"
                        controller: auth
                        emailInput: credentials.emailText
                        opacity: 0
                        visible: opacity > 0
                        enabled: page.coding
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 20
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 6

                    // Claimed only when it is true: a backend reached over plain http is not.
                    Icon {
                        name: auth.encryptedConnection ? "lock" : "lock_open"
                        size: 14
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        objectName: "connectionNote"
                        text: auth.encryptedConnection ? "Connessione cifrata · i dati restano nel tuo ristorante"
                                                             : "Connessione non cifrata · i dati restano nel tuo ristorante"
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
