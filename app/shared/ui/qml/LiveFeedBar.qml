import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// How fresh a live list is: the connection badge and the time of the last read while
// the feed is live; a bar that cannot be missed while it is down, so a board never
// looks current when it is not.
Rectangle {
    id: root

    property bool interrupted
    // Why the feed is down when it will not come back by itself; empty while it reconnects.
    property string reason
    // "21:04:33"; empty before the first read.
    property string updatedAt

    implicitHeight: row.implicitHeight + (interrupted ? 16 : 4)
    radius: 8
    color: interrupted ? Theme.errorContainer : "transparent"

    Behavior on color { ColorAnimation { duration: 200 } }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: root.interrupted ? 12 : 0
        anchors.rightMargin: root.interrupted ? 12 : 0
        spacing: 10

        ConnectionBadge {
            visible: !root.interrupted
            online: true
        }
        Icon {
            visible: root.interrupted
            name: "cloud_off"
            color: Theme.onErrorContainer
        }
        Label {
            objectName: "feedInterrupted"
            Layout.fillWidth: true
            visible: root.interrupted
            text: root.reason !== "" ? root.reason : "Connessione persa — riconnessione in corso"
            color: Theme.onErrorContainer
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Item { Layout.fillWidth: true; visible: !root.interrupted }
        Label {
            objectName: "feedUpdatedAt"
            visible: root.updatedAt !== ""
            text: (root.interrupted ? "Ultimo aggiornamento alle " : "Aggiornato alle ") + root.updatedAt
            color: root.interrupted ? Theme.onErrorContainer : Theme.onSurfaceVariant
            font.pixelSize: 13
        }
    }
}
