pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The «Richiama» list: the orders put out in the last 15 minutes, the latest first, each
// with the tap that puts it back on the board.
ColumnLayout {
    id: list

    // Roles orderId, title, since and busy.
    property var orders

    signal recall(string orderId)

    spacing: 6

    RowLayout {
        spacing: 8
        Icon { name: "undo"; color: Theme.primary }
        Label {
            text: "Richiama · usciti negli ultimi 15 minuti"
            font.weight: Font.Bold
            color: Theme.onSurface
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: list.orders
            delegate: Rectangle {
                id: entry

                required property string orderId
                required property string title
                required property string since
                required property bool busy

                objectName: "recall-" + entry.title
                width: row.implicitWidth + 24
                height: row.implicitHeight + 12
                radius: 16
                color: Theme.surfaceContainerHigh

                RowLayout {
                    id: row

                    anchors.centerIn: parent
                    spacing: 10
                    ColumnLayout {
                        spacing: 0
                        Label { text: entry.title; font.weight: Font.Bold; color: Theme.onSurface }
                        Label { text: entry.since; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                    }
                    OutlinedButton {
                        objectName: "recallListButton"
                        implicitHeight: 40
                        enabled: !entry.busy
                        iconName: "undo"
                        text: "Richiama"
                        onClicked: list.recall(entry.orderId)
                    }
                }
            }
        }
    }
}
