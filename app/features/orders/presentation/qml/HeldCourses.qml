pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Orders

// The orders with a course waiting for «marcia», each with the press that sends it to
// the kitchen; nothing when none waits.
ColumnLayout {
    id: panel

    readonly property bool empty: held.orders.count === 0

    visible: !panel.empty
    spacing: 8

    HeldCoursesController { id: held; objectName: "heldCoursesController" }

    RowLayout {
        spacing: 8
        Icon { name: "schedule"; color: Theme.primary }
        Label {
            text: "Portate in attesa (" + held.orders.count + ")"
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.onSurface
        }
    }
    Repeater {
        model: held.orders
        delegate: Card {
            id: entry

            required property string orderId
            required property string title
            required property string waiting
            required property string action
            required property bool busy

            objectName: "held-" + entry.title
            Layout.fillWidth: true
            implicitHeight: row.implicitHeight + 24

            RowLayout {
                id: row

                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: entry.title; font.weight: Font.Bold; color: Theme.onSurface }
                    Label {
                        Layout.fillWidth: true
                        text: entry.waiting
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
                FilledButton {
                    objectName: "fireButton"
                    implicitHeight: 44
                    enabled: !entry.busy
                    iconName: "play_arrow"
                    text: entry.action
                    onClicked: held.fire(entry.orderId)
                }
            }
        }
    }
}
