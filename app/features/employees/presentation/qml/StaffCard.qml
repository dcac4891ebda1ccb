pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The entry to staff management: the brand tile with the group icon, the title and
// what it is for, a chevron; the whole card is one control.
ActionCard {
    id: card

    signal activated()

    text: "Gestione dipendenti"
    Accessible.description: "Invita il personale, assegna ruoli, revoca accessi"
    onClicked: card.activated()

    contentItem: RowLayout {
        spacing: 16

        Rectangle {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 15
            gradient: BrandGradient {}

            Icon { anchors.centerIn: parent; name: "groups"; color: Theme.onPrimary }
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
}
