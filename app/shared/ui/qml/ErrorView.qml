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

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 48
            color: Theme.error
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
            Accessible.name: retryButton.text
            Accessible.onPressAction: retryButton.clicked()

            contentItem: Item {
                implicitWidth: retryRow.implicitWidth
                implicitHeight: retryRow.implicitHeight

                Row {
                    id: retryRow

                    anchors.centerIn: parent
                    spacing: 8

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "refresh"
                        size: 18
                        color: Theme.primary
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
