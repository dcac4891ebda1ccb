pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Orders

// "N in coda" in the dining room's top bar while this device keeps orders the kitchen
// has not got; a click opens their list.
AbstractButton {
    id: badge

    // Orders in the queue; the badge shows while there are any.
    readonly property int count: queue.count

    objectName: "queueBadge"
    visible: badge.count > 0
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    onClicked: queue.open()
    text: queue.badgeText
    Accessible.role: Accessible.Button
    Accessible.name: badge.text
    Accessible.onPressAction: badge.clicked()

    OfflineQueueController { id: queue; objectName: "queueBadgeController" }

    background: Rectangle {
        radius: height / 2
        color: badge.hovered ? Qt.darker(Theme.tertiaryContainer, 1.05) : Theme.tertiaryContainer
    }
    contentItem: Item {
        RowLayout {
            id: row

            anchors.centerIn: parent
            spacing: 6
            Icon { name: "cloud_off"; size: 18; color: Theme.onTertiaryContainer }
            Label {
                objectName: "queueBadgeText"
                text: queue.badgeText
                font.weight: Font.Bold
                color: Theme.onTertiaryContainer
            }
        }
    }
}
