pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna
import Orvenna.Ui

// The home page's header on the brand gradient: the greeting of the hour, the restaurant,
// the member's role, and the join code that copies itself when pressed.
Rectangle {
    id: hero

    required property HomePageController controller

    implicitHeight: column.implicitHeight + 40
    radius: 22
    gradient: BrandGradient {}

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 20
        spacing: 8

        RowLayout {
            spacing: 10
            BrandMark { size: 38; radius: 12 }
            Label {
                objectName: "greeting"
                text: hero.controller.greeting
                color: Theme.onPrimary
                font.pixelSize: 15
            }
        }
        Label {
            Layout.fillWidth: true
            objectName: "restaurantName"
            text: hero.controller.restaurantName
            elide: Text.ElideRight
            font.pixelSize: 26
            font.weight: Font.ExtraBold
            color: Theme.onPrimary
        }
        RowLayout {
            spacing: 12
            Rectangle {
                implicitWidth: role.implicitWidth + 20
                implicitHeight: 28
                radius: 14
                color: Qt.rgba(Theme.onPrimary.r, Theme.onPrimary.g, Theme.onPrimary.b, 0.16)
                Row {
                    id: role

                    anchors.centerIn: parent
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: hero.controller.isOwner
                        name: "workspace_premium"
                        size: 16
                        color: Theme.onPrimary
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: hero.controller.roleLabel
                        color: Theme.onPrimary
                        font.weight: Font.Bold
                    }
                }
            }
            // The whole row copies, its icon as well as the code.
            AbstractButton {
                id: joinCode

                objectName: "joinCodeButton"
                focusPolicy: Qt.StrongFocus
                padding: 4
                text: "Codice ristorante " + hero.controller.joinCode + ", copia"
                Accessible.role: Accessible.Button
                Accessible.name: joinCode.text
                Accessible.onPressAction: joinCode.clicked()
                onClicked: hero.controller.copyJoinCode()
                Keys.onReturnPressed: joinCode.clicked()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                background: Rectangle {
                    radius: 6
                    color: "transparent"
                    border.width: joinCode.visualFocus ? 2 : 0
                    border.color: Theme.onPrimary
                }
                contentItem: Row {
                    spacing: 6
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: hero.controller.joinCode
                        font.family: "monospace"
                        color: Theme.onPrimary
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "content_copy"
                        size: 16
                        color: Theme.onPrimary
                    }
                }
            }
        }
    }
}
