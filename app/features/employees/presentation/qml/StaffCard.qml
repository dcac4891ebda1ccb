import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The entry to staff management: the brand tile with the group icon, the title and
// what it is for, a chevron; the whole card answers a tap.
Card {
    id: card

    signal activated()

    implicitHeight: row.implicitHeight + 32

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        Rectangle {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 15
            gradient: BrandGradient {}

            Icon { anchors.centerIn: parent; name: "groups"; color: "#ffffff" }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: "Gestione dipendenti"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                text: "Invita il personale, assegna ruoli, revoca accessi"
                font.pointSize: 12.5
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        Icon { name: "chevron_right"; color: Theme.onSurfaceVariant }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.activated()
    }
}
