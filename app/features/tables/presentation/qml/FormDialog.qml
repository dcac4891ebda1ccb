pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A small modal form over the window: "Annulla" and a confirming action that the form
// handles itself (it closes the dialog only once its fields pass). Escape closes.
Dialog {
    id: dialog

    property string confirmText
    property bool confirmEnabled: true
    // Takes the keyboard as the dialog opens.
    property FormField firstField

    signal confirmed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 400)
    modal: true
    focus: true
    background: Rectangle { radius: 28; color: Theme.surfaceContainerHigh }
    // Title and buttons stand on the dialog's own surface, rounded corners included.
    header: Label {
        text: dialog.title
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        font.pixelSize: 22
        color: Theme.onSurface
        elide: Text.ElideRight
    }
    onOpened: {
        if (dialog.firstField)
            dialog.firstField.input.forceActiveFocus()
    }

    footer: DialogButtonBox {
        background: null
        TextButton { text: "Annulla"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        TextButton { text: dialog.confirmText; enabled: dialog.confirmEnabled; onClicked: dialog.confirmed() }
    }
}
