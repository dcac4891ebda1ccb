pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A chip that is chosen or not, as in a row of filters: 32 high, a check before the
// label while chosen.
AbstractButton {
    id: chip

    implicitHeight: 32
    implicitWidth: content.implicitWidth + 24
    checkable: false
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: 8
        color: chip.checked ? Theme.secondaryContainer : "transparent"
        border.width: chip.checked && !chip.activeFocus ? 0 : 1
        border.color: chip.activeFocus ? Theme.primary : Theme.outline
    }
    contentItem: ButtonContent {
        id: content

        iconName: chip.checked ? "check" : ""
        text: chip.text
        font.pixelSize: 14
        font.weight: Font.Medium
        color: chip.checked ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
    }
    Keys.onReturnPressed: chip.clicked()
    Accessible.name: chip.text
    Accessible.onPressAction: chip.clicked()
}
