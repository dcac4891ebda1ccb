pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// A dish of the kitchen's menu: name, category and price, allergens, the availability
// switch and the edit and archive menu.
Card {
    id: row

    required property string dishId
    required property string name
    required property string detail
    required property string allergens
    required property bool on
    property bool canWrite: false

    signal editRequested(string dishId)
    signal availabilityChanged(string dishId, bool available)
    signal archiveRequested(string dishId, string name)

    objectName: "dish-" + name
    implicitHeight: content.implicitHeight + 24

    // The card opens the dish for whoever may change it: a control of its own, under
    // the switch and the menu.
    AbstractButton {
        id: editArea

        anchors.fill: parent
        visible: row.canWrite
        focusPolicy: Qt.StrongFocus
        text: "Modifica " + row.name
        Accessible.role: Accessible.Button
        Accessible.name: editArea.text
        Accessible.onPressAction: editArea.clicked()
        onClicked: row.editRequested(row.dishId)
        background: Rectangle {
            radius: 22
            color: "transparent"
            border.width: editArea.visualFocus ? 2 : 0
            border.color: Theme.primary
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 16
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { Layout.fillWidth: true; text: row.name; font.weight: Font.Bold; color: Theme.onSurface; elide: Text.ElideRight }
            Label { Layout.fillWidth: true; text: row.detail; color: Theme.onSurfaceVariant; elide: Text.ElideRight }
            Label {
                Layout.fillWidth: true
                visible: row.allergens !== ""
                text: row.allergens
                color: Theme.error
                wrapMode: Text.Wrap
            }
        }
        Switch {
            id: availability

            objectName: "availabilitySwitch"
            enabled: row.canWrite
            Accessible.name: "Disponibile: " + row.name
            Accessible.onPressAction: {
                if (!availability.enabled)
                    return
                availability.toggle()
                availability.toggled()
            }
            checked: row.on
            onToggled: {
                row.availabilityChanged(row.dishId, availability.checked)
                // The switch shows what the menu says, once read again.
                availability.checked = Qt.binding(() => row.on)
            }
        }
        IconButton {
            objectName: "dishMenuButton"
            tip: "Azioni piatto"
            Accessible.name: "Azioni piatto " + row.name
            visible: row.canWrite
            iconName: "more_vert"
            iconColor: Theme.onSurfaceVariant
            onClicked: actions.open()

            Menu {
                id: actions

                MenuItem { text: "Modifica"; onTriggered: row.editRequested(row.dishId); Accessible.onPressAction: triggered() }
                MenuItem { objectName: "archiveAction"; text: "Archivia"; onTriggered: row.archiveRequested(row.dishId, row.name); Accessible.onPressAction: triggered() }
            }
        }
    }
}
