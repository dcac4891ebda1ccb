pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// "SALA" or "CUCINA": the department's name and what is done there; dimmed and inert
// for a role that may not enter.
ActionCard {
    id: card

    property string subtitle
    property bool usable: true

    implicitHeight: 110
    padding: 20
    enabled: card.usable
    opacity: card.usable ? 1 : 0.45
    shrinksWhenPressed: true
    Accessible.description: label.text

    contentItem: ColumnLayout {
        Label {
            text: card.text
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            color: Theme.primary
        }
        Label {
            id: label

            Layout.fillWidth: true
            text: card.usable ? card.subtitle : "Non autorizzato per il tuo ruolo"
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
