pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Orders

// The restaurant's tables as tiles that wrap: between 2 and 8 columns of at least 88
// pixels, 8 pixels apart; the chosen one filled and outlined, inactive ones dimmed.
Item {
    id: selector

    required property OrderCreatePageController controller

    readonly property int columns: Math.max(2, Math.min(8, Math.floor((width + 8) / 96)))
    readonly property real tileWidth: (width - (columns - 1) * 8) / columns

    implicitHeight: controller.tables.count === 0 ? none.implicitHeight : grid.implicitHeight

    Label {
        id: none

        width: parent.width
        visible: selector.controller.tables.count === 0
        text: "Nessun tavolo configurato. Aggiungili da Sala → Tavoli."
        color: Theme.error
        wrapMode: Text.Wrap
    }

    Flow {
        id: grid

        width: parent.width
        spacing: 8
        visible: selector.controller.tables.count > 0

        Repeater {
            model: selector.controller.tables

            delegate: AbstractButton {
                id: tile

                required property string tableId
                required property int number
                required property string detail
                required property bool active
                required property bool selected

                objectName: "table-" + number
                width: selector.tileWidth
                height: 72
                enabled: active
                opacity: active ? 1 : 0.4
                focusPolicy: Qt.StrongFocus
                onClicked: selector.controller.selectTable(tableId)
                Keys.onReturnPressed: selector.controller.selectTable(tableId)
                text: "Tavolo " + tile.number
                Accessible.role: Accessible.Button
                Accessible.description: tile.detail
                Accessible.name: tile.text
                Accessible.onPressAction: if (tile.enabled) tile.clicked()

                background: Rectangle {
                    radius: 14
                    color: tile.selected ? Theme.primaryContainer : "transparent"
                    border.width: tile.selected || tile.activeFocus ? 2 : 1
                    border.color: tile.selected || tile.activeFocus ? Theme.primary : Theme.outlineVariant
                }
                contentItem: ColumnLayout {
                    spacing: 0
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 4
                        Icon { visible: tile.selected; name: "check_circle"; size: 16; color: Theme.primary }
                        Label {
                            text: tile.number
                            font.pixelSize: 22
                            font.weight: Font.Bold
                            color: tile.selected ? Theme.onPrimaryContainer : Theme.onSurface
                        }
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: tile.detail
                        font.pixelSize: 12
                        color: tile.selected ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
