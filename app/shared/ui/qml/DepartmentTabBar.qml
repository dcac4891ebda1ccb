pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The bottom navigation of a department: one destination per tab, an icon over its name.
TabBar {
    id: bar

    // One row per tab, in order, with the roles label and iconName.
    property alias destinations: tabs.model

    background: Rectangle { color: Theme.surfaceContainer }

    Repeater {
        id: tabs

        delegate: TabButton {
            id: destination

            required property string label
            required property string iconName

            objectName: "tab-" + label
            // The name a screen reader says; the content below draws it.
            text: label
            height: 64
            Accessible.name: destination.text
            Accessible.onPressAction: destination.clicked()
            contentItem: ColumnLayout {
                spacing: 2
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: destination.iconName
                    color: destination.checked ? Theme.primary : Theme.onSurfaceVariant
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: destination.label
                    font.pixelSize: 12
                    font.weight: destination.checked ? Font.Bold : Font.Medium
                    color: destination.checked ? Theme.primary : Theme.onSurfaceVariant
                }
            }
        }
    }
}
