pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Menu

// One dish of the dining-room menu: what it is, what it holds, and whether it can be
// ordered now.
Card {
    id: card

    required property string dishId
    required property string name
    required property string categoryName
    required property string price
    required property string description
    // "Ingredienti: …", empty when the dish lists none.
    required property string ingredients
    // The allergens' names.
    required property var allergens
    required property int status
    required property string statusLabel
    required property bool canAdd

    signal add

    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    Layout.fillWidth: true
                    text: card.name
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: card.categoryName !== ""
                    text: card.categoryName
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            Label {
                Layout.alignment: Qt.AlignTop
                text: card.price
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.primary
            }
        }
        Label {
            Layout.fillWidth: true
            visible: card.description !== ""
            text: card.description
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            visible: card.ingredients !== ""
            text: card.ingredients
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Flow {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 6

                Repeater {
                    model: card.allergens

                    StatusChip {
                        required property string modelData

                        label: modelData
                        color: Theme.error
                    }
                }
                StatusChip {
                    objectName: "dishStatus"
                    label: card.statusLabel
                    color: card.status === MenuPageController.Available ? Theme.success
                         : card.status === MenuPageController.Unavailable ? Theme.error
                                                                          : Theme.onSurfaceVariant
                }
            }
            Button {
                id: addButton

                objectName: "add-" + card.name
                enabled: card.canAdd
                topInset: 0
                bottomInset: 0
                // A moment of "Aggiunto" with a tick on the button itself, beside the
                // bar's message, so the waiter sees the dish went in where the eyes are.
                readonly property bool confirming: addedPause.running

                text: confirming ? "Aggiunto" : "Aggiungi"
                Accessible.name: "Aggiungi " + card.name
                Accessible.onPressAction: if (addButton.enabled) addButton.clicked()
                onClicked: {
                    card.add()
                    addedPause.restart()
                }

                Timer { id: addedPause; interval: 1500 }

                contentItem: Item {
                    implicitWidth: addRow.implicitWidth + 8
                    implicitHeight: addRow.implicitHeight

                    Row {
                        id: addRow

                        anchors.centerIn: parent
                        spacing: 6

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: addButton.confirming ? "check" : "add"
                            size: 18
                            color: addLabel.color
                        }
                        Label {
                            id: addLabel

                            anchors.verticalCenter: parent.verticalCenter
                            text: addButton.text
                            font.weight: Font.DemiBold
                            color: addButton.enabled ? Theme.onSecondaryContainer
                                                     : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
                        }
                    }
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: !addButton.enabled ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
                                              : addButton.down ? Qt.darker(Theme.secondaryContainer, 1.1)
                                                               : Theme.secondaryContainer
                }
            }
        }
    }
}
