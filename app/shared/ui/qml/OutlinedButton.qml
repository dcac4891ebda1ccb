pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui

// A second action beside the main one: outlined, 52 high, radius 16, mixed case, with an
// optional icon before the label.
Button {
    id: button

    // A Material icon name; none when empty.
    property string iconName

    implicitHeight: 52
    flat: true
    font.capitalization: Font.MixedCase
    Accessible.name: button.text
    Accessible.onPressAction: if (button.enabled) button.clicked()
    font.weight: Font.DemiBold
    Material.foreground: Theme.primary
    contentItem: ButtonContent {
        iconName: button.iconName
        text: button.text
        font: button.font
        color: button.enabled ? Theme.primary : button.Material.hintTextColor
    }
    background: Rectangle {
        radius: 16
        color: button.down ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
        border.color: Theme.outline
    }
}
