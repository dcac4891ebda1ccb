pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui

// A second action beside the main one: outlined, 52 high, radius 16, mixed case.
Button {
    id: button

    implicitHeight: 52
    flat: true
    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    Material.foreground: Theme.primary
    background: Rectangle {
        radius: 16
        color: button.down ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
        border.color: Theme.outline
    }
}
