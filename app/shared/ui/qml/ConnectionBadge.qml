pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Pill telling whether the backend can be reached right now.
Item {
    id: root

    property bool online

    readonly property color fill: online ? Theme.secondaryContainer : Theme.errorContainer
    readonly property color ink: online ? Theme.onSecondaryContainer : Theme.onErrorContainer

    implicitWidth: row.implicitWidth + 20
    implicitHeight: Math.max(row.implicitHeight + 8, 28)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.fill
    }

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.online ? "cloud_done" : "cloud_off"
            size: 16
            color: root.ink
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: root.online ? "Online" : "Offline"
            color: root.ink
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
