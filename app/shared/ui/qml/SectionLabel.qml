pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A section's name inside a form: small capitals in the primary colour.
Label {
    font.pixelSize: 12
    font.weight: Font.ExtraBold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.6
    color: Theme.primary
}
