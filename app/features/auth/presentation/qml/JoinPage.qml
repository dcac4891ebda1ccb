pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Auth

// A member of the staff enters a restaurant with its code and an invitation.
Page {
    id: page

    objectName: "joinPage"
    background: Rectangle { color: Theme.surface }
    header: TopBar { title: "Unisciti a un ristorante" }

    JoinPageController { id: controller }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        FadeSlideIn {
            width: Math.min(page.width - 32, 480)
            x: (page.width - width) / 2

            ColumnLayout {
                width: parent.width
                spacing: 16

                Item { Layout.preferredHeight: 8 }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: info.implicitHeight + 28
                    radius: 18
                    color: Theme.primaryContainer

                    RowLayout {
                        id: info

                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10

                        Icon { name: "info"; size: 20; color: Theme.onPrimaryContainer }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            color: Theme.onPrimaryContainer
                            text: "Ti ha invitato il titolare? Chiedigli il codice ristorante e il codice invito."
                        }
                    }
                }
                Card {
                    Layout.fillWidth: true
                    implicitHeight: form.implicitHeight + 40

                    ColumnLayout {
                        id: form

                        anchors.fill: parent
                        anchors.margins: 20
                        spacing: 12

                        FormField {
                            id: restaurantCode

                            objectName: "restaurantCodeField"
                            Layout.fillWidth: true
                            label: "Codice ristorante"
                            hint: "RIST-AB12-CD34"
                            upperCase: true
                            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                            error: controller.fieldErrors.restaurantCode ?? ""
                        }
                        FormField {
                            id: invitationCode

                            objectName: "invitationCodeField"
                            Layout.fillWidth: true
                            label: "Codice invito (se richiesto)"
                            upperCase: true
                            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            visible: !controller.signedIn
                            height: 1
                            color: Theme.outlineVariant
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: !controller.signedIn
                            wrapMode: Text.WordWrap
                            color: Theme.onSurfaceVariant
                            text: "Accedi con il tuo account per completare l'accesso al ristorante."
                        }
                        FormField {
                            id: email

                            objectName: "emailField"
                            Layout.fillWidth: true
                            visible: !controller.signedIn
                            label: "Email"
                            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText
                            error: controller.fieldErrors.email ?? ""
                        }
                        FormField {
                            id: password

                            objectName: "passwordField"
                            Layout.fillWidth: true
                            visible: !controller.signedIn
                            label: "Password"
                            echoMode: showPassword.checked ? TextInput.Normal : TextInput.Password
                            error: controller.fieldErrors.password ?? ""

                            RevealButton { id: showPassword }
                        }
                        FormField {
                            id: deviceName

                            Layout.fillWidth: true
                            label: "Nome dispositivo"
                            text: "windows - dispositivo"
                        }
                        ErrorBox { objectName: "errorBox"; Layout.fillWidth: true; message: controller.errorMessage }
                        FilledButton {
                            objectName: "joinButton"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 52
                            enabled: !controller.busy
                            text: controller.busy ? "" : "Accedi al ristorante"
                            onClicked: controller.join(restaurantCode.text, invitationCode.text, email.text,
                                                       password.text, deviceName.text)
                            BusyIndicator { anchors.centerIn: parent; running: controller.busy; height: 28; width: 28 }
                        }
                    }
                }
                TextButton {
                    Layout.alignment: Qt.AlignHCenter
                    enabled: !controller.busy
                    text: "Torna al login"
                    onClicked: Navigator.goTo(Pages.Auth)
                }
            }
        }
    }
}
