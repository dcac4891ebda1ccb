pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The bottom navigation of a department: one destination per tab, an icon over its name.
TabBar {
    id: bar

    // One { label, icon } per tab, in order.
    property var destinations: []

    background: Rectangle { color: Theme.surfaceContainer }

    Repeater {
        model: bar.destinations
        delegate: TabButton {
            id: destination

            required property var modelData
            required property int index

            objectName: "tab-" + modelData.label
            // The name a screen reader says; the content below draws it.
            text: modelData.label
            height: 64
            Accessible.name: destination.text
            Accessible.onPressAction: destination.clicked()
            contentItem: ColumnLayout {
                spacing: 2
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: destination.modelData.icon
                    color: destination.checked ? Theme.primary : Theme.onSurfaceVariant
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: destination.modelData.label
                    font.pixelSize: 12
                    font.weight: destination.checked ? Font.Bold : Font.Medium
                    color: destination.checked ? Theme.primary : Theme.onSurfaceVariant
                }
            }
        }
    }
}
