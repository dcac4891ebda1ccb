pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Settings
import Orvenna.Printing

// Everything a member can set, in section cards, then sign-out and the version.
Page {
    id: page

    objectName: "settingsPage"
    background: Rectangle { color: Theme.surface }
    header: TopBar {
        visible: controller.state !== PageState.NoSession
        title: page.title
    }

    SettingsPageController { id: controller; objectName: "settingsController" }
    KitchenPrinterController { id: printer; objectName: "printerController" }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        plainNoSession: true
    }

    ScrollView {
        objectName: "settingsContent"
        anchors.fill: parent
        contentWidth: availableWidth
        visible: controller.state === PageState.Ready

        ColumnLayout {
            width: Math.min(page.width - 32, 720)
            x: (page.width - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 4 }

            FadeSlideIn {
                Layout.fillWidth: true

                SectionCard {
                    width: parent.width
                    title: "Il tuo ristorante"
                    iconName: "storefront"

                    SettingRow {
                        title: controller.restaurantName
                        subtitle: "Fuso orario: " + controller.timezone

                        IconButton {
                            objectName: "renameButton"
                            tip: "Modifica nome"
                            visible: controller.canManage
                            onClicked: renameDialog.open()
                            iconName: "edit"
                            iconColor: Theme.primary
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Label { text: "Codice ristorante"; font.pixelSize: 13; color: Theme.onSurfaceVariant }
                            Label {
                                objectName: "joinCode"
                                text: controller.joinCode
                                font.family: "monospace"
                                font.pixelSize: 18
                                font.weight: Font.Bold
                                font.letterSpacing: 1.2
                                color: Theme.onSurface
                            }
                        }
                        IconButton {
                            objectName: "copyCodeButton"
                            tip: "Copia"
                            onClicked: controller.copyJoinCode()
                            iconName: "content_copy"
                            iconColor: Theme.primary
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Condividi il codice con chi deve unirsi al ristorante."
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 40

                SectionCard {
                    width: parent.width
                    title: "Operatività"
                    iconName: "timer"

                    SettingRow {
                        title: "Soglie colori ordini in uscita"
                        subtitle: "Arancione dopo " + controller.warningMinutes + " min · Rosso dopo "
                                  + controller.dangerMinutes + " min"

                        IconButton {
                            objectName: "thresholdsButton"
                            tip: "Modifica soglie"
                            visible: controller.canManage
                            onClicked: thresholdsDialog.open()
                            iconName: "edit"
                            iconColor: Theme.primary
                        }
                    }

                    SettingRow {
                        objectName: "printerRow"
                        visible: printer.canManage
                        title: "Stampante cucina"
                        subtitle: printer.stationLine
                        opens: true
                        onClicked: printerDialog.open()
                    }
                }
            }

            FadeSlideIn {
                objectName: "devicesSection"
                Layout.fillWidth: true
                delay: 80
                visible: controller.isOwner

                SectionCard {
                    width: parent.width
                    title: "Dispositivi"
                    iconName: "devices"

                    ServerRow { owner: controller.isOwner }
                    SettingRow {
                        objectName: "devicesRow"
                        title: "Dispositivi collegati"
                        subtitle: "Accessi e revoche"
                        opens: true
                        onClicked: controller.openDevices()
                    }
                }
            }

            FadeSlideIn {
                objectName: "statisticsSection"
                Layout.fillWidth: true
                delay: 100
                visible: controller.isOwner

                SectionCard {
                    width: parent.width
                    title: "Andamento"
                    iconName: "bar_chart"

                    SettingRow {
                        objectName: "statisticsRow"
                        title: "Statistiche"
                        subtitle: "Tempi dei ticket, ordini per ora, piatti più venduti e più lenti"
                        opens: true
                        onClicked: controller.openStatistics()
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 120

                SectionCard {
                    width: parent.width
                    title: "Audio e riconoscimento vocale"
                    iconName: "mic"

                    Repeater {
                        model: [
                            { choice: SettingsPageController.Device, name: "deviceRecogniser",
                              title: "Riconoscimento sul dispositivo",
                              line: "Predefinito · nessun audio inviato al server" },
                            { choice: SettingsPageController.Cloud, name: "cloudRecogniser",
                              title: "Trascrizione cloud (Whisper)",
                              line: "Richiede OPENAI_API_KEY configurata sul backend" }
                        ]

                        // Follows the stored choice: a click stores it, and the dot goes
                        // where the preference, read again, says.
                        RadioButton {
                            id: option

                            required property var modelData

                            objectName: option.modelData.name
                            Layout.fillWidth: true
                            text: option.modelData.title
                            autoExclusive: false
                            checked: controller.speechProvider === option.modelData.choice
                            onClicked: {
                                controller.chooseSpeechProvider(option.modelData.choice)
                                option.checked = Qt.binding(() => controller.speechProvider === option.modelData.choice)
                            }
                            Accessible.name: option.text
                            Accessible.onPressAction: option.clicked()
                            contentItem: ColumnLayout {
                                spacing: 2
                                Label {
                                    Layout.leftMargin: option.indicator.width + option.spacing
                                    Layout.fillWidth: true
                                    text: option.text
                                    font.weight: Font.DemiBold
                                    color: Theme.onSurface
                                    wrapMode: Text.WordWrap
                                }
                                Label {
                                    Layout.leftMargin: option.indicator.width + option.spacing
                                    Layout.fillWidth: true
                                    text: option.modelData.line
                                    font.pixelSize: 13
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Se non sei sicuro, lascia \"Riconoscimento sul dispositivo\"."
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    SettingRow {
                        title: "Prova conferma vocale"
                        subtitle: "«Confermato, tavolo 5 in uscita.»"

                        IconButton {
                            objectName: "listenButton"
                            tip: "Ascolta"
                            onClicked: controller.speakTestPhrase()
                            iconName: "play_arrow"
                            iconColor: Theme.primary
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 160

                SectionCard {
                    width: parent.width
                    title: "Aspetto"
                    iconName: "palette"

                    // The segments share one outline; the chosen one is filled.
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 46
                        radius: 23
                        color: "transparent"
                        border.color: Theme.outline

                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 3
                            spacing: 0

                            Repeater {
                                model: [
                                    { choice: SettingsPageController.Light, label: "Chiaro" },
                                    { choice: SettingsPageController.Dark, label: "Scuro" },
                                    { choice: SettingsPageController.System, label: "Sistema" }
                                ]

                                AbstractButton {
                                    id: segment

                                    required property var modelData
                                    readonly property bool chosen: controller.themeMode === segment.modelData.choice

                                    objectName: "theme-" + segment.modelData.label
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    text: segment.modelData.label
                                    onClicked: controller.chooseTheme(segment.modelData.choice)
                                    Accessible.role: Accessible.RadioButton
                                    Accessible.checkable: true
                                    Accessible.checked: segment.chosen
                                    Accessible.name: segment.text
                                    Accessible.onPressAction: segment.clicked()
                                    contentItem: Item {
                                        Row {
                                            anchors.centerIn: parent
                                            spacing: 6

                                            Icon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                visible: segment.chosen
                                                name: "check"
                                                size: 18
                                                color: Theme.onSecondaryContainer
                                            }
                                            Label {
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: segment.text
                                                font.weight: Font.DemiBold
                                                color: segment.chosen ? Theme.onSecondaryContainer : Theme.onSurface
                                            }
                                        }
                                    }
                                    background: Rectangle {
                                        radius: height / 2
                                        color: segment.chosen ? Theme.secondaryContainer : "transparent"
                                    }
                                }
                            }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 200

                SectionCard {
                    width: parent.width
                    title: "Privacy"
                    iconName: "privacy_tip"

                    Label {
                        Layout.fillWidth: true
                        text: "L'audio viene elaborato solo durante l'ascolto attivo. Non vengono conservate registrazioni permanenti. Le trascrizioni sono protette e associate al ristorante."
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    SettingRow {
                        objectName: "legalDetailsRow"
                        visible: controller.canManage
                        title: "Dati legali"
                        subtitle: controller.legalDetails.companyName !== ""
                                  ? controller.legalDetails.companyName
                                  : "Ragione sociale, partita IVA, indirizzo e PEC dei documenti"

                        IconButton {
                            objectName: "legalDetailsButton"
                            tip: "Modifica dati legali"
                            onClicked: legalDialog.open()
                            iconName: "edit"
                            iconColor: Theme.primary
                        }
                    }
                    SettingRow {
                        objectName: "privacyRow"
                        title: "Informativa privacy"
                        opens: true
                        onClicked: controller.openPrivacy()
                    }
                    SettingRow {
                        objectName: "termsRow"
                        title: "Termini d'uso"
                        opens: true
                        onClicked: controller.openTerms()
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 240

                SectionCard {
                    width: parent.width
                    title: "Account"
                    iconName: "account_circle"

                    SettingRow {
                        objectName: "deleteAccountRow"
                        title: "Elimina account"
                        subtitle: "Cancella l'account e i dati del ristorante"
                        iconName: "delete_outline"
                        colour: Theme.error
                        chevronColour: Theme.error
                        opens: true
                        onClicked: deleteDialog.open()
                    }
                }
            }

            OutlinedButton {
                id: signOut

                objectName: "signOutButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Esci dall'account"
                onClicked: controller.signOut()
                contentItem: Item {
                    implicitWidth: signOutRow.implicitWidth
                    implicitHeight: signOutRow.implicitHeight

                    Row {
                        id: signOutRow

                        anchors.centerIn: parent
                        spacing: 8
                        Icon { anchors.verticalCenter: parent.verticalCenter; name: "logout"; size: 20; color: Theme.primary }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: signOut.text
                            font: signOut.font
                            color: Theme.primary
                        }
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 24
                horizontalAlignment: Text.AlignHCenter
                objectName: "versionLabel"
                text: "Orvenna · versione " + controller.version
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }
    }

    PrinterDialog {
        id: printerDialog

        printer: printer
    }

    AppDialog {
        id: renameDialog

        objectName: "renameDialog"
        title: "Nome ristorante"
        confirmText: "Salva"
        onAboutToShow: nameField.text = controller.restaurantName
        onOpened: nameField.input.forceActiveFocus()
        onConfirmed: controller.rename(nameField.text)

        FormField {
            id: nameField

            objectName: "nameField"
            width: parent.width
            label: "Nome"
        }
    }

    AppDialog {
        id: thresholdsDialog

        objectName: "thresholdsDialog"
        title: "Soglie colori uscite"
        confirmText: "Salva"
        onAboutToShow: {
            warningField.text = String(controller.warningMinutes)
            dangerField.text = String(controller.dangerMinutes)
        }
        onConfirmed: controller.saveThresholds(warningField.text, dangerField.text)

        ColumnLayout {
            width: parent.width
            spacing: 12

            FormField {
                id: warningField

                objectName: "warningField"
                Layout.fillWidth: true
                label: "Minuti soglia arancione"
                // A field left empty keeps the value it had: the hint says which.
                hint: String(controller.warningMinutes)
                inputMethodHints: Qt.ImhDigitsOnly
            }
            FormField {
                id: dangerField

                objectName: "dangerField"
                Layout.fillWidth: true
                label: "Minuti soglia rossa"
                hint: String(controller.dangerMinutes)
                inputMethodHints: Qt.ImhDigitsOnly
            }
        }
    }

    AppDialog {
        id: legalDialog

        objectName: "legalDialog"
        title: "Dati legali"
        confirmText: "Salva"
        onAboutToShow: {
            companyField.text = controller.legalDetails.companyName
            vatField.text = controller.legalDetails.vatNumber
            addressField.text = controller.legalDetails.address
            pecField.text = controller.legalDetails.pec
        }
        onOpened: companyField.input.forceActiveFocus()
        onConfirmed: controller.saveLegalDetails(companyField.text, vatField.text, addressField.text, pecField.text)

        ColumnLayout {
            width: parent.width
            spacing: 12

            Label {
                Layout.fillWidth: true
                text: "Compaiono nell'informativa privacy e nei termini d'uso. Un campo vuoto risulta «non indicato»."
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            FormField {
                id: companyField

                objectName: "companyField"
                Layout.fillWidth: true
                label: "Ragione sociale"
                hint: controller.restaurantName
            }
            FormField {
                id: vatField

                objectName: "vatField"
                Layout.fillWidth: true
                label: "Partita IVA"
                inputMethodHints: Qt.ImhDigitsOnly
            }
            FormField {
                id: addressField

                objectName: "addressField"
                Layout.fillWidth: true
                label: "Indirizzo della sede"
            }
            FormField {
                id: pecField

                objectName: "pecField"
                Layout.fillWidth: true
                label: "PEC"
                inputMethodHints: Qt.ImhEmailCharactersOnly
            }
        }
    }

    AppDialog {
        id: deleteDialog

        objectName: "deleteDialog"
        title: "Eliminare l'account?"
        confirmText: "Elimina account"
        confirmColor: Theme.error
        onAboutToShow: confirmField.text = ""
        onOpened: confirmField.input.forceActiveFocus()
        onConfirmed: controller.deleteAccount(confirmField.text)

        ColumnLayout {
            width: parent.width
            spacing: 12

            Label {
                Layout.fillWidth: true
                text: "L'operazione è irreversibile. Se sei il proprietario verranno eliminati anche il ristorante e tutti i suoi dati (menu, ordini, tavoli, inviti)."
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: "Scrivi ELIMINA per confermare:"
                font.weight: Font.DemiBold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            FormField {
                id: confirmField

                objectName: "confirmField"
                Layout.fillWidth: true
                label: "ELIMINA"
            }
        }
    }
}
