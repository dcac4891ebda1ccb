pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// Four bars coloured up to the password's score, and its label.
ColumnLayout {
    id: meter

    property int score: 0
    property string label: ""
    readonly property var colours: ["transparent", "#EF5350", "#F57C00", "#689F38", "#388E3C"]

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Repeater {
            model: 4

            Rectangle {
                required property int index

                Layout.fillWidth: true
                implicitHeight: 5
                radius: 2.5
                color: index < meter.score ? meter.colours[meter.score] : Theme.surfaceContainerHighest

                Behavior on color { ColorAnimation { duration: 250 } }
            }
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
        text: meter.label === "" ? "Usa 12+ caratteri con numeri e simboli"
                                 : "Sicurezza password: " + meter.label + " · usa 12+ caratteri con numeri e simboli"
    }
}
