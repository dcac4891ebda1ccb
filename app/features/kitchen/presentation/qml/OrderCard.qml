pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Menu

// One order on the kitchen's board: table and number, time, covers and dishes, each dish
// with its changes, and the actions. An order with allergens carries a red band and
// their names; until a cook presses «Visto» the band flashes. Courses waiting for
// «marcia» stand dimmed under «In attesa».
Card {
    id: card

    required property string orderId
    required property string title
    required property string number
    required property string detail
    required property string notes
    required property var items
    required property var waiting
    required property var allergens
    required property bool alert
    required property bool outgoing
    required property bool recallable
    required property bool busy
    property bool canCancel: false
    // A kitchen printer is set up: «Ristampa» prints the ticket again, marked «COPIA».
    property bool canReprint: false

    signal markOutgoing(string orderId)
    signal speak(string orderId)
    signal cancelRequested(string orderId, string number)
    signal acknowledgeAllergens(string orderId)
    signal recall(string orderId)
    signal reprint(string orderId)

    objectName: "order-" + number
    implicitHeight: content.implicitHeight + 32
    border.width: card.allergens.length > 0 ? 2 : 0
    border.color: Theme.error

    Rectangle {
        id: band

        objectName: "allergenBand"
        visible: card.allergens.length > 0
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: 8
        radius: 4
        color: Theme.error

        SequentialAnimation on opacity {
            running: card.alert
            loops: Animation.Infinite
            onRunningChanged: if (!running) band.opacity = 1
            NumberAnimation { to: 0.25; duration: 450 }
            NumberAnimation { to: 1; duration: 450 }
        }
    }

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 16
        anchors.leftMargin: card.allergens.length > 0 ? 22 : 16
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: card.title
                font.pixelSize: 18
                font.weight: Font.ExtraBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label { text: card.number; font.weight: Font.Bold; color: Theme.primary }
            IconButton {
                objectName: "speakButton"
                tip: "Leggi ordine ad alta voce"
                iconName: "volume_up"
                iconColor: Theme.primary
                onClicked: card.speak(card.orderId)
            }
        }
        Label { text: card.detail; color: Theme.onSurfaceVariant }
        RowLayout {
            Layout.fillWidth: true
            visible: card.allergens.length > 0
            spacing: 8
            Icon { name: "warning"; size: 20; color: Theme.error; Layout.alignment: Qt.AlignTop }
            AllergenMarks {
                objectName: "orderAllergens"
                Layout.fillWidth: true
                allergens: card.allergens
            }
            FilledButton {
                objectName: "seenButton"
                visible: card.alert
                iconName: "visibility"
                fillColor: Theme.error
                labelColor: Theme.onError
                implicitHeight: 40
                text: "Visto"
                onClicked: card.acknowledgeAllergens(card.orderId)
            }
        }
        Label {
            Layout.fillWidth: true
            visible: card.notes !== ""
            text: card.notes
            wrapMode: Text.Wrap
            color: Theme.onSurface
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.outlineVariant }
        Repeater {
            model: card.items
            delegate: ColumnLayout {
                id: item

                required property var modelData

                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: item.modelData.line
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                    }
                    AllergenMarks { allergens: item.modelData.allergens; iconsOnly: true }
                    StatusChip { visible: item.modelData.ready; label: "Pronto"; color: Theme.success }
                }
                Label {
                    Layout.fillWidth: true
                    visible: item.modelData.details !== ""
                    text: item.modelData.details
                    color: Theme.error
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: item.modelData.note !== ""
                    text: item.modelData.note
                    font.italic: true
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
        }
        ColumnLayout {
            objectName: "waitingCourses"
            Layout.fillWidth: true
            visible: card.waiting.length > 0
            opacity: 0.55
            spacing: 2
            RowLayout {
                spacing: 6
                Icon { name: "schedule"; size: 18; color: Theme.onSurfaceVariant }
                Label {
                    text: "In attesa"
                    font.weight: Font.Bold
                    color: Theme.onSurfaceVariant
                }
            }
            Repeater {
                model: card.waiting
                delegate: RowLayout {
                    id: held

                    required property var modelData

                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: held.modelData.line
                        color: Theme.onSurface
                        wrapMode: Text.Wrap
                    }
                    AllergenMarks { allergens: held.modelData.allergens; iconsOnly: true }
                    Label { text: held.modelData.course; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 8
            OutlinedButton {
                Layout.fillWidth: true
                visible: card.outgoing
                enabled: false
                text: "In uscita · attesa ritiro"
            }
            OutlinedButton {
                objectName: "recallButton"
                visible: card.outgoing && card.recallable
                enabled: !card.busy
                text: "Richiama"
                onClicked: card.recall(card.orderId)
            }
            FilledButton {
                objectName: "outgoingButton"
                Layout.fillWidth: true
                visible: !card.outgoing
                enabled: !card.busy
                text: "IN USCITA"
                onClicked: card.markOutgoing(card.orderId)
            }
            IconButton {
                objectName: "reprintButton"
                tip: "Ristampa"
                visible: card.canReprint
                iconName: "print"
                iconColor: Theme.primary
                onClicked: card.reprint(card.orderId)
            }
            IconButton {
                objectName: "cancelButton"
                tip: "Annulla ordine"
                visible: card.canCancel
                enabled: !card.busy
                iconName: "delete_outline"
                iconColor: card.busy ? Theme.outline : Theme.error
                onClicked: card.cancelRequested(card.orderId, card.number)
            }
        }
    }
}
