pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// The main action of a form: full width, 52 high, radius 16, label in mixed case, with
// an optional icon before it.
Button {
    id: button

    // A Material icon name; none when empty.
    property string iconName
    // The fill and the label on it; a warning action takes the error colours.
    property color fillColor: Theme.primary
    property color labelColor: Theme.onPrimary

    implicitHeight: 52
    font.capitalization: Font.MixedCase
    Accessible.name: button.text
    Accessible.onPressAction: if (button.enabled) button.clicked()
    font.weight: Font.DemiBold
    contentItem: ButtonContent {
        iconName: button.iconName
        text: button.text
        font: button.font
        color: button.enabled ? button.labelColor : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
    }
    background: Rectangle {
        radius: 16
        color: button.enabled ? (button.down ? Qt.darker(button.fillColor, 1.1) : button.fillColor)
                              : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)
    }
}
