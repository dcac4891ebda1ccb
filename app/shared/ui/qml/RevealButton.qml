pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// The eye beside a password field: checked while what was typed is shown in clear. Tab
// passes it by, so that the next field, not the eye, follows the password.
IconButton {
    checkable: true
    focusPolicy: Qt.NoFocus
    iconName: checked ? "visibility_off" : "visibility"
    iconSize: 22
    iconColor: Theme.onSurfaceVariant
    tip: checked ? "Nascondi password" : "Mostra password"
}
