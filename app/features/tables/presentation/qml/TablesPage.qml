pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Tables

// The dining room's tables with the orders open at each; a member who manages tables
// adds, changes and switches them off here.
Item {
    id: page

    objectName: "tablesPage"

    TablesPageController { id: controller; objectName: "tablesController" }
    TableDialog { id: tableDialog; tables: controller }
    AddTablesDialog { id: addTablesDialog; tables: controller }

    PageStateView {
        anchors.fill: parent
        pageState: controller.state
        cardWidth: 460
        errorMessage: "Impossibile caricare i tavoli."
        onRetry: controller.refresh()
        emptyName: "noTables"
        emptyIcon: "table_restaurant"
        emptyTitle: "Nessun tavolo configurato"
        emptyMessage: "Aggiungi i tavoli del ristorante per iniziare a registrare ordini."
        emptyActionText: controller.canManage ? "Aggiungi tavolo" : ""
        onEmptyAction: tableDialog.openNew()
    }

    ListView {
        id: list

        // How far the list is pulled down past its top before letting go reads it again.
        readonly property real pullToRefresh: 72

        objectName: "tableList"
        anchors.fill: parent
        topMargin: 16
        // Room for the floating buttons below the last card.
        bottomMargin: controller.canManage ? 136 : 16
        spacing: 12
        visible: controller.state === PageState.Ready
        model: controller.tables
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: {
            if (list.verticalOvershoot < -list.pullToRefresh)
                controller.refresh()
        }

        delegate: TableCard {
            id: table

            width: Math.min(ListView.view.width - 32, 880)
            x: (ListView.view.width - width) / 2
            canManage: controller.canManage
            busy: controller.busy
            onEdit: tableDialog.openFor(table.tableId, table.number, table.seats)
            onToggleActive: controller.toggleActive(table.tableId)
        }
    }

    // Pulled far enough, or reading again: a spinner over the top of the list.
    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 36
        height: 36
        visible: list.visible && (controller.refreshing || list.verticalOvershoot < -list.pullToRefresh / 2)
        running: visible
    }

    ColumnLayout {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: controller.canManage
                 && (controller.state === PageState.Ready || controller.state === PageState.Empty)
        spacing: 16

        RoundButton {
            id: addMany

            objectName: "addTablesButton"
            Layout.alignment: Qt.AlignRight
            enabled: !controller.busy
            implicitWidth: 40
            implicitHeight: 40
            topInset: 0
            bottomInset: 0
            leftInset: 0
            rightInset: 0
            radius: 12
            onClicked: addTablesDialog.openNew()
            ToolTip.visible: hovered
            ToolTip.text: "Aggiungi più tavoli"
            Accessible.name: "Aggiungi più tavoli"
            Accessible.onPressAction: addMany.clicked()
            contentItem: Icon { name: "playlist_add"; size: 20; color: Theme.onSecondaryContainer }
            background: Rectangle {
                radius: 12
                color: addMany.down ? Qt.darker(Theme.secondaryContainer, 1.08) : Theme.secondaryContainer
            }
        }
        Button {
            id: addOne

            objectName: "addTableButton"
            enabled: !controller.busy
            implicitHeight: 56
            topInset: 0
            bottomInset: 0
            padding: 0
            leftPadding: 16
            rightPadding: 20
            text: "Tavolo"
            onClicked: tableDialog.openNew()
            Accessible.name: "Nuovo tavolo"
            Accessible.onPressAction: addOne.clicked()
            contentItem: Item {
                implicitWidth: addOneRow.implicitWidth
                implicitHeight: addOneRow.implicitHeight

                Row {
                    id: addOneRow

                    anchors.centerIn: parent
                    spacing: 8

                    Icon { anchors.verticalCenter: parent.verticalCenter; name: "add"; color: Theme.onPrimaryContainer }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: addOne.text
                        font.weight: Font.DemiBold
                        color: Theme.onPrimaryContainer
                    }
                }
            }
            background: Rectangle {
                radius: 16
                color: addOne.down ? Qt.darker(Theme.primaryContainer, 1.08) : Theme.primaryContainer

                // Faint shadow: the button floats over the list.
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 3
                    anchors.bottomMargin: -3
                    radius: parent.radius
                    color: Qt.rgba(0, 0, 0, 0.16)
                }
            }
        }
    }
}
