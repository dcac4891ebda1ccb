pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui

// A quiet action in the primary colour, mixed case.
Button {
    flat: true
    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    Material.foreground: Theme.primary
}
