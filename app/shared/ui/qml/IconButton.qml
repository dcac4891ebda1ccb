pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A button that is only an icon, at least 44 × 44: its tooltip is also the name a
// screen reader says, and the reader's press works it as a click does.
ToolButton {
    id: button

    // A Material icon name.
    property string iconName
    property color iconColor: Theme.onSurface
    property int iconSize: 24
    // Shown on hover and read aloud; every icon-only button says what it does.
    property string tip

    implicitWidth: 44
    implicitHeight: 44
    ToolTip.text: button.tip
    ToolTip.visible: button.hovered && button.tip !== ""
    Accessible.name: button.tip
    Accessible.onPressAction: {
        if (!button.enabled)
            return
        if (button.checkable)
            button.toggle()
        button.clicked()
    }
    contentItem: Icon {
        name: button.iconName
        size: button.iconSize
        color: button.enabled ? button.iconColor
                              : Qt.rgba(button.iconColor.r, button.iconColor.g, button.iconColor.b, 0.38)
    }
}
