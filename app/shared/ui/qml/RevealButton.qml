pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// The eye beside a password field: checked while what was typed is shown in clear.
ToolButton {
    id: button

    checkable: true
    ToolTip.text: checked ? "Nascondi password" : "Mostra password"
    ToolTip.visible: hovered
    contentItem: Icon {
        name: button.checked ? "visibility_off" : "visibility"
        size: 22
        color: Theme.onSurfaceVariant
    }
}
