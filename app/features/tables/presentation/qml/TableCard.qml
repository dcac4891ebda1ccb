pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Tables

// One table: its number in a circle, its seats, the orders open at it, and for a member
// who manages tables a menu to change it or switch it off and on.
Card {
    id: card

    required property string tableId
    required property int number
    required property int seats
    required property bool active
    // Per open order: { label, ready }.
    required property var orders
    property bool canManage
    property bool busy

    signal edit
    signal toggleActive

    implicitHeight: row.implicitHeight + 32

    RowLayout {
        id: row

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 16

        Rectangle {
            objectName: "tableCircle-" + card.number
            Layout.alignment: Qt.AlignTop
            implicitWidth: 48
            implicitHeight: 48
            radius: 24
            color: card.active ? Theme.primaryContainer : Theme.surfaceContainerHighest

            Label {
                anchors.centerIn: parent
                text: card.number
                font.pixelSize: 18
                font.weight: Font.Bold
                color: card.active ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Label {
                Layout.fillWidth: true
                text: "Tavolo " + card.number
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                text: card.seats + " coperti"
                color: Theme.onSurfaceVariant
            }
            Flow {
                objectName: "orderChips-" + card.number
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: card.orders.length > 0
                spacing: 6

                Repeater {
                    model: card.orders

                    StatusChip {
                        required property var modelData

                        label: modelData.label
                        color: modelData.ready ? Theme.success : Theme.primary
                    }
                }
            }
        }
        IconButton {
            objectName: "tableMenu-" + card.number
            tip: "Azioni tavolo"
            Layout.alignment: Qt.AlignTop
            visible: card.canManage
            enabled: !card.busy
            onClicked: actions.open()
            iconName: "more_vert"
            iconColor: Theme.onSurfaceVariant

            Menu {
                id: actions

                y: parent.height

                MenuItem { text: "Modifica"; onTriggered: card.edit(); Accessible.name: text; Accessible.onPressAction: triggered() }
                MenuItem { text: card.active ? "Disattiva" : "Riattiva"; onTriggered: card.toggleActive(); Accessible.name: text; Accessible.onPressAction: triggered() }
            }
        }
    }
}
