pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// A section's name inside a form: an icon and the name in small capitals, both in the
// primary colour.
RowLayout {
    id: label

    property alias text: name.text
    // A Material icon name.
    property alias iconName: icon.name

    spacing: 6

    Icon {
        id: icon

        size: 16
        color: Theme.primary
    }
    Label {
        id: name

        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.6
        color: Theme.primary
    }
}
