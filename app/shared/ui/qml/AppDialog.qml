pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui

// The app's modal dialog: centred, radius 24, a quiet cancel and a confirming action.
// Enter confirms and Escape closes, wherever the focus is in the dialog. A dialog whose
// form must pass its checks first sets closesOnConfirm to false and closes itself.
Dialog {
    id: dialog

    property string confirmText: "OK"
    // A Material icon name before the confirming action's text; none when empty.
    property string confirmIcon
    // No cancel button when empty.
    property string cancelText: "Annulla"
    property color confirmColor: Theme.primary
    property bool confirmEnabled: true
    property bool closesOnConfirm: true
    // Takes the keyboard as the dialog opens, when given.
    property FormField firstField

    signal confirmed()

    function confirm() {
        if (!dialog.confirmEnabled)
            return
        if (dialog.closesOnConfirm)
            dialog.close()
        dialog.confirmed()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min((parent ? parent.width : 488) - 48, 440)
    modal: true
    // The style's own dialog dimming would win over the window's.
    Overlay.modal: PageDimming { }
    focus: true
    closePolicy: Popup.CloseOnEscape
    onOpened: {
        if (dialog.firstField)
            dialog.firstField.input.forceActiveFocus()
    }
    background: Rectangle { radius: 24; color: Theme.surfaceContainerHigh }
    header: Label {
        visible: dialog.title !== ""
        text: dialog.title
        padding: 24
        bottomPadding: 8
        font.pixelSize: 20
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        color: Theme.onSurface
    }
    // Enter that the focused field leaves unused (a one-line field does) reaches here.
    // Focused as the dialog opens, so Enter confirms one opened with the mouse as well.
    contentItem: FocusScope {
        focus: true
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()
    }

    footer: DialogButtonBox {
        background: null
        // A row of buttons, not the tab list the style would announce.
        Accessible.role: Accessible.Grouping
        TextButton {
            objectName: "dialogCancel"
            visible: dialog.cancelText !== ""
            text: dialog.cancelText
            onClicked: dialog.close()
        }
        TextButton {
            objectName: "dialogConfirm"
            text: dialog.confirmText
            iconName: dialog.confirmIcon
            enabled: dialog.confirmEnabled
            Material.foreground: dialog.confirmColor
            onClicked: dialog.confirm()
        }
    }
}
