pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// One line of the order: quantity and dish, its course, its changes, its note, its total;
// edit, minus, plus and delete. The pencil says what a press on the tile does too: it
// opens the line editor.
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
    // A delegate takes no Tab by default; the line opens its editor from the keyboard too.
    focusPolicy: Qt.StrongFocus
    text: tile.title
    Accessible.role: Accessible.Button
    Accessible.description: "Modifica la riga"
    Accessible.name: tile.text
    Accessible.onPressAction: tile.clicked()
    onClicked: tile.editRequested(tile.position)
    Keys.onReturnPressed: tile.editRequested(tile.position)

    background: Rectangle {
        radius: 16
        color: tile.hovered || tile.down ? Theme.surfaceContainerHigh : Theme.surfaceContainerLow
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
        IconButton {
            objectName: "edit"
            iconName: "edit"
            iconColor: Theme.primary
            tip: "Modifica"
            onClicked: tile.editRequested(tile.position)
        }
        IconButton {
            objectName: "minus"
            iconName: "remove_circle_outline"
            iconColor: Theme.onSurfaceVariant
            tip: "Togli uno "
            onClicked: tile.quantityStepped(tile.position, -1)
        }
        IconButton {
            objectName: "plus"
            iconName: "add_circle_outline"
            iconColor: Theme.primary
            tip: "Aggiungi uno "
            onClicked: tile.quantityStepped(tile.position, 1)
        }
        IconButton {
            objectName: "delete"
            iconName: "delete_outline"
            iconColor: Theme.error
            tip: "Elimina "
            onClicked: tile.removed(tile.position)
        }
    }
}
