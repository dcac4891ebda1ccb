pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// One line of the order: quantity and dish, its course, its changes, its note, its total; minus,
// plus and delete; a press on the tile opens the line editor.
ItemDelegate {
    id: tile

    required property int position
    required property string title
    required property string details
    required property string note
    required property string course
    required property string total

    signal quantityStepped(int position, int delta)
    signal removed(int position)
    signal editRequested(int position)

    objectName: "line-" + position
    padding: 12
    onClicked: tile.editRequested(tile.position)
    Keys.onReturnPressed: tile.editRequested(tile.position)

    background: Rectangle {
        radius: 16
        color: Theme.surfaceContainerLow
        border.width: tile.activeFocus ? 2 : 0
        border.color: Theme.primary
    }
    contentItem: RowLayout {
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    text: tile.title
                    font.weight: Font.Bold
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "lineCourse"
                    text: tile.course
                    font.pixelSize: 12
                    color: Theme.primary
                }
            }
            Label {
                Layout.fillWidth: true
                visible: tile.details !== ""
                text: tile.details
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                visible: tile.note !== ""
                text: tile.note
                font.pixelSize: 12
                font.italic: true
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Label {
                text: tile.total
                font.weight: Font.DemiBold
                color: Theme.primary
            }
        }
        ToolButton {
            objectName: "minus"
            ToolTip.text: "Togli uno"
            ToolTip.visible: hovered
            contentItem: Icon { name: "remove_circle_outline"; color: Theme.onSurfaceVariant }
            onClicked: tile.quantityStepped(tile.position, -1)
        }
        ToolButton {
            objectName: "plus"
            ToolTip.text: "Aggiungi uno"
            ToolTip.visible: hovered
            contentItem: Icon { name: "add_circle_outline"; color: Theme.primary }
            onClicked: tile.quantityStepped(tile.position, 1)
        }
        ToolButton {
            objectName: "delete"
            ToolTip.text: "Elimina"
            ToolTip.visible: hovered
            contentItem: Icon { name: "delete_outline"; color: Theme.error }
            onClicked: tile.removed(tile.position)
        }
    }
}
