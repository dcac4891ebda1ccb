pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// Full-page failure message; the retry button appears only when the page can retry.
Item {
    id: root

    property string message
    property bool retryEnabled: false

    signal retry

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        spacing: 12

        // Circled exclamation mark, drawn so it looks the same with any font.
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 48
            implicitHeight: 48
            radius: width / 2
            color: "transparent"
            border.width: 4
            border.color: Theme.error

            Rectangle {
                x: (parent.width - width) / 2
                y: 12
                width: 4
                height: 15
                radius: 2
                color: Theme.error
            }
            Rectangle {
                x: (parent.width - width) / 2
                y: 31
                width: 5
                height: 5
                radius: 2.5
                color: Theme.error
            }
        }

        Label {
            Layout.fillWidth: true
            text: root.message
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Button {
            id: retryButton

            Layout.topMargin: 4
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            Layout.alignment: Qt.AlignHCenter
            visible: root.retryEnabled
            topInset: 0
            bottomInset: 0
            text: "Riprova"
            onClicked: root.retry()

            contentItem: Item {
                implicitWidth: retryRow.implicitWidth
                implicitHeight: retryRow.implicitHeight

                Row {
                    id: retryRow

                    anchors.centerIn: parent
                    spacing: 8

                    // Circular arrow: an open arc with a head at its clockwise end.
                    Canvas {
                        id: refreshIcon

                        readonly property color ink: Theme.primary

                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        onInkChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d");
                            const c = 9, r = 5.5, end = Math.PI * 1.55;
                            ctx.reset();
                            ctx.strokeStyle = refreshIcon.ink;
                            ctx.fillStyle = refreshIcon.ink;
                            ctx.lineWidth = 2;
                            ctx.beginPath();
                            ctx.arc(c, c, r, 0, end, false);
                            ctx.stroke();
                            const ex = c + r * Math.cos(end), ey = c + r * Math.sin(end);
                            const tx = -Math.sin(end), ty = Math.cos(end);
                            ctx.beginPath();
                            ctx.moveTo(ex + tx * 4, ey + ty * 4);
                            ctx.lineTo(ex - ty * 3.5, ey + tx * 3.5);
                            ctx.lineTo(ex + ty * 3.5, ey - tx * 3.5);
                            ctx.closePath();
                            ctx.fill();
                        }
                    }

                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: retryButton.text
                        color: Theme.primary
                        font.weight: Font.DemiBold
                    }
                }
            }

            background: Rectangle {
                implicitHeight: 52
                radius: 16
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b,
                               retryButton.down ? 0.12 : retryButton.hovered ? 0.06 : 0)
                border.width: 1
                border.color: Theme.outline
            }
        }
    }
}
