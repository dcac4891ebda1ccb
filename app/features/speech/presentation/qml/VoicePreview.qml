pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The device's own reading of the spoken order, shown while the backend interprets it.
SectionCard {
    id: card

    property var lines

    title: "Anteprima locale"
    iconName: "bolt"

    Repeater {
        model: card.lines
        delegate: RowLayout {
            id: line

            required property string quantity
            required property string title
            required property string details
            required property bool recognised

            Layout.fillWidth: true
            spacing: 12
            Label { text: line.quantity; font.weight: Font.Bold; color: Theme.onSurface }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label { Layout.fillWidth: true; text: line.title; wrapMode: Text.Wrap; color: Theme.onSurface }
                Label {
                    Layout.fillWidth: true
                    visible: line.details !== ""
                    text: line.details
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
            Icon {
                name: line.recognised ? "check_circle" : "help_outline"
                color: line.recognised ? Theme.success : Theme.error
            }
        }
    }
}
