import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// A kitchen printer that cannot print, across the board: what stops it and how many
// tickets wait for it. Hidden while it prints.
Rectangle {
    id: root

    // «Stampante senza carta · 2 comande in attesa»; empty hides the bar.
    property string problem

    visible: problem !== ""
    implicitHeight: row.implicitHeight + 16
    radius: 8
    color: Theme.errorContainer
    Accessible.role: Accessible.AlertMessage
    Accessible.name: problem

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        Icon { name: "print_disabled"; color: Theme.onErrorContainer }
        Label {
            objectName: "printerProblem"
            Layout.fillWidth: true
            text: root.problem
            color: Theme.onErrorContainer
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
    }
}
