pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui

// A modal question in the middle of the page: rounded, in the raised surface colour,
// the title in bold, then the caller's content, then a quiet way out and the action.
// Both buttons close the dialog; `accepted` tells the action was chosen.
Dialog {
    id: dialog

    property string acceptText
    // A Material icon name before the action's text; none when empty.
    property string acceptIcon
    property color acceptColour: Theme.primary
    property string rejectText: "Annulla"

    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 440)
    modal: true
    padding: 24
    topPadding: 16
    background: Rectangle { radius: 24; color: Theme.surfaceContainerHigh }

    header: Label {
        visible: dialog.title !== ""
        topPadding: 24
        leftPadding: 24
        rightPadding: 24
        text: dialog.title
        font.pixelSize: 20
        font.weight: Font.Bold
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }
    footer: DialogButtonBox {
        // The dialog's own rounded surface shows through.
        background: Item {}

        TextButton {
            text: dialog.rejectText
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        TextButton {
            objectName: dialog.objectName + "Accept"
            text: dialog.acceptText
            iconName: dialog.acceptIcon
            Material.foreground: dialog.acceptColour
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
