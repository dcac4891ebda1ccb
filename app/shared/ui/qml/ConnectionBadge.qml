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

        // A cloud with a tick when online, crossed out when offline.
        Canvas {
            id: cloud

            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16

            Connections {
                target: root
                function onOnlineChanged() { cloud.requestPaint(); }
                function onFillChanged() { cloud.requestPaint(); }
                function onInkChanged() { cloud.requestPaint(); }
            }

            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.scale(width / 24, height / 24);
                ctx.fillStyle = root.ink;
                for (const [cx, cy, r] of [[12, 10, 6], [6.5, 13.5, 4], [18, 14, 3.5]]) {
                    ctx.beginPath();
                    ctx.arc(cx, cy, r, 0, Math.PI * 2);
                    ctx.fill();
                }
                ctx.fillRect(6.5, 12, 11.5, 5.5);
                ctx.lineCap = "round";
                ctx.lineJoin = "round";
                ctx.strokeStyle = root.fill;
                if (root.online) {
                    ctx.lineWidth = 2.2;
                    ctx.beginPath();
                    ctx.moveTo(8.5, 13);
                    ctx.lineTo(11, 15.3);
                    ctx.lineTo(15.5, 10.5);
                    ctx.stroke();
                } else {
                    // A gap in the pill colour under the slash keeps it legible on the cloud.
                    ctx.lineWidth = 5;
                    ctx.beginPath();
                    ctx.moveTo(3, 3);
                    ctx.lineTo(21, 21);
                    ctx.stroke();
                    ctx.strokeStyle = root.ink;
                    ctx.lineWidth = 2;
                    ctx.stroke();
                }
            }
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
