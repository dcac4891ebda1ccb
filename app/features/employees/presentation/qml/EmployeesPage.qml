pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Employees

// The restaurant's staff, for the owner: invitations with a one-time code, revocations.
Page {
    id: page

    // Every state but these two is the owner's.
    readonly property bool ownerView: controller.state !== PageState.NoSession
                                      && controller.state !== PageState.NotAllowed

    function roleColour(role: int): color {
        switch (role) {
        case EmployeesPageController.Owner: return Theme.highlight
        case EmployeesPageController.Admin: return Theme.primary
        case EmployeesPageController.DiningRoom: return Theme.secondary
        default: return Theme.tertiary
        }
    }

    objectName: "employeesPage"
    background: Rectangle { color: Theme.surface }
    header: TopBar {
        visible: controller.state !== PageState.NoSession
        title: page.title
    }

    EmployeesPageController {
        id: controller

        objectName: "employeesController"
        onInvitationReady: code => {
            codeDialog.code = code
            codeDialog.open()
        }
    }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        plainNoSession: true
        notAllowedName: "ownerOnly"
        notAllowedTitle: "Sezione riservata al proprietario"
        notAllowedMessage: "Solo il titolare del ristorante può invitare o revocare i dipendenti."
        errorMessage: controller.errorMessage
        onRetry: controller.reload()
        emptyName: "noMembers"
        emptyIcon: "group"
        emptyTitle: "Nessun dipendente"
        emptyMessage: "Invita il personale di sala e cucina con un codice monouso."
        emptyActionText: "Invita dipendente"
        onEmptyAction: inviteDialog.open()
    }

    ListView {
        id: list

        objectName: "membersList"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        topMargin: 16
        // Room for the floating button below the last card.
        bottomMargin: 96
        visible: controller.state === PageState.Ready
        spacing: 8
        model: controller.members
        // Pulled down past the top and let go: the staff is read again.
        onDragEnded: {
            if (list.verticalOvershoot < -64)
                controller.reload()
        }

        header: Item {
            width: ListView.view.width
            height: controller.refreshing ? 48 : 0

            BusyIndicator {
                anchors.centerIn: parent
                width: 32
                height: 32
                visible: controller.refreshing
                running: visible
                Material.accent: Theme.primary
            }
        }

        delegate: FadeSlideIn {
            id: entry

            required property int index
            required property string memberId
            required property string name
            required property int role
            required property string roleLabel
            required property string roleIcon
            required property bool active
            required property bool revocable
            required property bool locked
            required property string revokeQuestion
            readonly property color colour: page.roleColour(entry.role)

            width: ListView.view.width
            delay: controller.entranceDelay(entry.index)

            Card {
                width: entry.width
                implicitHeight: row.implicitHeight + 28

                RowLayout {
                    id: row

                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 14

                    Rectangle {
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        radius: 14
                        color: Qt.rgba(entry.colour.r, entry.colour.g, entry.colour.b, 0.14)

                        Icon { anchors.centerIn: parent; name: entry.roleIcon; color: entry.colour }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6

                        Label {
                            Layout.fillWidth: true
                            text: entry.name
                            font.weight: Font.Bold
                            color: Theme.onSurface
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Row {
                            spacing: 8

                            StatusChip { label: entry.roleLabel; color: entry.colour }
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: entry.active
                                spacing: 6

                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: Theme.success
                                }
                                Label {
                                    text: "Attivo"
                                    font.pixelSize: 12
                                    color: Theme.onSurfaceVariant
                                }
                            }
                            StatusChip {
                                objectName: "revoked-" + entry.name
                                visible: !entry.active
                                label: "Revocato"
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                    IconButton {
                        objectName: "revoke-" + entry.name
                        visible: entry.revocable
                        iconName: "person_remove"
                        iconColor: Theme.error
                        tip: "Revoca accesso"
                        Accessible.name: "Revoca accesso a " + entry.name
                        onClicked: {
                            revokeDialog.memberId = entry.memberId
                            revokeDialog.question = entry.revokeQuestion
                            revokeDialog.open()
                        }
                    }
                    Icon {
                        objectName: "lock-" + entry.name
                        Layout.margins: 12
                        visible: entry.locked
                        name: "lock"
                        color: Theme.onSurfaceVariant
                        ToolTip.visible: lockHover.hovered
                        ToolTip.text: "Proprietario"

                        HoverHandler { id: lockHover }
                    }
                }
            }
        }
    }

    Button {
        id: fab

        objectName: "inviteButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: page.ownerView
        // The one "Invita" of the page: a second in the top bar read as a twin.
        text: "Invita"
        onClicked: inviteDialog.open()
        Accessible.name: fab.text
        Accessible.onPressAction: fab.clicked()
        Material.elevation: 6
        contentItem: Row {
            spacing: 10
            Icon { anchors.verticalCenter: parent.verticalCenter; name: "person_add"; color: Theme.onPrimaryContainer }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: fab.text
                font.weight: Font.DemiBold
                color: Theme.onPrimaryContainer
            }
        }
        leftPadding: 18
        rightPadding: 20
        background: Rectangle {
            implicitHeight: 56
            radius: 16
            color: fab.down ? Qt.darker(Theme.primaryContainer, 1.08) : Theme.primaryContainer
        }
    }

    AppDialog {
        id: inviteDialog

        objectName: "inviteDialog"
        title: "Invita dipendente"
        confirmText: "Genera invito"
        // Each invitation starts from the dining room.
        onAboutToShow: roleBox.currentIndex = 0
        onConfirmed: controller.invite(roleBox.currentIndex)

        ColumnLayout {
            width: parent.width
            spacing: 8

            Label { text: "Ruolo"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
            ComboBox {
                id: roleBox

                objectName: "roleBox"
                Layout.fillWidth: true
                Accessible.name: "Ruolo"
                model: controller.invitableRoles
            }
            Label {
                Layout.fillWidth: true
                text: "Verrà generato un codice monouso valido 48 ore."
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
    }

    AppDialog {
        id: codeDialog

        property string code

        objectName: "codeDialog"
        title: "Codice invito"
        confirmText: "Copia"
        confirmIcon: "content_copy"
        cancelText: "Chiudi"
        onConfirmed: controller.copyCode(codeDialog.code)

        ColumnLayout {
            width: parent.width
            spacing: 16

            Label {
                Layout.fillWidth: true
                text: "Condividi questo codice con il dipendente. Scade tra 48 ore e può essere usato una sola volta."
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            TextEdit {
                objectName: "invitationCode"
                Layout.alignment: Qt.AlignHCenter
                text: codeDialog.code
                readOnly: true
                selectByMouse: true
                // Reached by Tab and read out, not only seen: the code is what the owner passes on.
                activeFocusOnTab: true
                Accessible.role: Accessible.StaticText
                Accessible.name: codeDialog.code
                Accessible.description: "Codice invito"
                font.family: "monospace"
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                font.letterSpacing: 2
                color: Theme.onSurface
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
            }
        }
    }

    AppDialog {
        id: revokeDialog

        property string memberId
        property string question

        objectName: "revokeDialog"
        title: "Revocare l'accesso?"
        confirmText: "Revoca"
        onConfirmed: controller.revoke(revokeDialog.memberId)

        Label {
            objectName: "revokeQuestion"
            width: parent.width
            text: revokeDialog.question
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
