pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// A category of the kitchen's menu: pressed to edit it, with its delete control, for
// whoever may write the menu.
AbstractButton {
    id: chip

    required property string categoryId
    required property string name
    property bool canWrite: false

    signal editRequested(string categoryId)
    signal deleteRequested(string categoryId, string name)

    objectName: "category-" + name
    enabled: canWrite
    implicitHeight: 36
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 12
    rightPadding: canWrite ? 4 : 12
    onClicked: chip.editRequested(chip.categoryId)
    text: chip.name
    Accessible.name: chip.text
    Accessible.onPressAction: if (chip.enabled) chip.clicked()

    background: Rectangle {
        radius: 8
        color: Theme.secondaryContainer
        border.width: chip.activeFocus ? 2 : 0
        border.color: Theme.primary
    }
    contentItem: RowLayout {
        id: row

        spacing: 4
        Label { text: chip.name; color: Theme.onSecondaryContainer; font.weight: Font.Medium }
        IconButton {
            objectName: "deleteCategory"
            tip: "Elimina"
            Accessible.name: "Elimina categoria " + chip.name
            visible: chip.canWrite
            implicitWidth: 28
            implicitHeight: 28
            padding: 2
            iconName: "close"
            iconSize: 16
            iconColor: Theme.onSecondaryContainer
            onClicked: chip.deleteRequested(chip.categoryId, chip.name)
        }
    }
}
