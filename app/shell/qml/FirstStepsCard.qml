pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna
import Orvenna.Ui

// "Primi passi": how much of the owner's set-up is done, and one row per step that opens
// where the step is done, until it is.
Card {
    id: card

    required property HomePageController controller

    objectName: "firstSteps"
    implicitHeight: steps.implicitHeight + 40

    ColumnLayout {
        id: steps

        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Primi passi"
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            StatusChip {
                label: Math.round(card.controller.stepsDone * 100 / 4) + "%"
                color: Theme.primary
            }
        }
        Label {
            objectName: "stepsCount"
            text: card.controller.stepsDone + " di 4 completati"
            color: Theme.onSurfaceVariant
        }
        ProgressBar {
            Layout.fillWidth: true
            value: card.controller.stepsDone / 4
            Behavior on value { NumberAnimation { duration: 500 } }
        }
        Repeater {
            model: card.controller.firstSteps

            ItemDelegate {
                id: stepRow

                required property string title
                required property string subtitle
                required property string iconName
                required property bool done
                required property string location

                objectName: "step-" + stepRow.title
                Layout.fillWidth: true
                enabled: !stepRow.done
                // A delegate takes no Tab by default; a step to open is a control like any.
                focusPolicy: Qt.StrongFocus
                text: stepRow.done ? stepRow.title + ", fatto" : stepRow.title
                Accessible.role: Accessible.Button
                Accessible.description: stepRow.subtitle
                Accessible.name: stepRow.text
                Accessible.onPressAction: if (stepRow.enabled) stepRow.clicked()
                onClicked: card.controller.open(stepRow.location)
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        width: 32
                        height: 32
                        radius: 16
                        color: stepRow.done ? Theme.successContainer : Theme.primaryContainer
                        Icon {
                            anchors.centerIn: parent
                            name: stepRow.done ? "check" : stepRow.iconName
                            size: 18
                            color: stepRow.done ? Theme.onSuccessContainer : Theme.onPrimaryContainer
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: stepRow.title
                            font.weight: Font.Bold
                            font.strikeout: stepRow.done
                            color: Theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: stepRow.subtitle
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                    }
                    Label {
                        visible: stepRow.done
                        text: "Fatto"
                        color: Theme.success
                    }
                    Icon {
                        visible: !stepRow.done
                        name: "arrow_forward"
                        size: 20
                        color: Theme.primary
                    }
                }
            }
        }
    }
}
