pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui

// A quiet action in the primary colour, mixed case, with an optional icon before the text.
Button {
    id: button

    // A Material icon name; none when empty.
    property string iconName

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
        color: button.enabled ? button.Material.foreground : button.Material.hintTextColor
    }
}
