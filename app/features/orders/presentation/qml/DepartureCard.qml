pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// One departure waiting at the pass: table badge and title, what waits, since when, the
// problem sent back if any, and the waiter's actions.
Card {
    id: card

    required property string departureId
    required property string tableLabel
    required property string subtitle
    required property bool acknowledged
    required property string dishes
    required property int waitLevel
    // Green, orange, red in the theme's readable tone.
    readonly property color waitColor: [Theme.success, Theme.warning, Theme.danger][card.waitLevel]
    required property string createdLabel
    required property string elapsedLabel
    required property string problemNote
    required property bool busy

    signal takeCharge(string departureId)
    signal deliver(string departureId)
    signal reportProblem(string departureId)

    objectName: "departure-" + tableLabel + "-" + subtitle
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                radius: 22
                color: Qt.rgba(card.waitColor.r, card.waitColor.g, card.waitColor.b, 0.15)
                Label {
                    anchors.centerIn: parent
                    text: card.tableLabel
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: card.waitColor
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: "Tavolo " + card.tableLabel
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: card.subtitle
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "dishes"
                    Layout.fillWidth: true
                    visible: card.dishes !== ""
                    text: card.dishes
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
            }
            StatusChip {
                objectName: "statusChip"
                label: card.acknowledged ? "Preso in carico" : "Da prendere"
                color: card.acknowledged ? Theme.info : card.waitColor
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Icon { name: "schedule"; size: 18; color: card.waitColor }
            Label { Layout.fillWidth: true; text: card.createdLabel; color: Theme.onSurfaceVariant }
            Label {
                objectName: "elapsed"
                text: card.elapsedLabel
                font.weight: Font.Bold
                color: card.waitColor
            }
        }

        Rectangle {
            Layout.fillWidth: true
            visible: card.problemNote !== ""
            implicitHeight: problem.implicitHeight + 16
            radius: 12
            color: Theme.errorContainer
            Label {
                id: problem

                anchors.fill: parent
                anchors.margins: 8
                text: "Problema: " + card.problemNote
                color: Theme.onErrorContainer
                wrapMode: Text.Wrap
            }
        }

        OutlinedButton {
            objectName: "takeChargeButton"
            Layout.fillWidth: true
            visible: !card.acknowledged
            enabled: !card.busy
            text: "Prendi in carico"
            iconName: "visibility"
            onClicked: card.takeCharge(card.departureId)
        }

        Item {
            id: actions

            // Side by side from 360 pixels of content up, one above the other below.
            readonly property bool stacked: width < 360
            readonly property real buttonWidth: stacked ? width : (width - 8) / 2

            objectName: "actions"
            Layout.fillWidth: true
            implicitHeight: stacked ? problemButton.height * 2 + 8 : problemButton.height

            OutlinedButton {
                id: problemButton

                objectName: "problemButton"
                width: actions.buttonWidth
                enabled: !card.busy
                text: "Segnala problema"
                iconName: "warning"
                onClicked: card.reportProblem(card.departureId)
            }
            FilledButton {
                objectName: "deliverButton"
                x: actions.stacked ? 0 : actions.buttonWidth + 8
                y: actions.stacked ? problemButton.height + 8 : 0
                width: actions.buttonWidth
                enabled: !card.busy
                text: card.busy ? "" : "Ordine ritirato"
                iconName: card.busy ? "" : "check"
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: card.busy
                    visible: card.busy
                }
                onClicked: card.deliver(card.departureId)
            }
        }
    }
}
