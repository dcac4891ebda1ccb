pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui

// Centred spinner for pages that are still waiting for their data.
Item {
    id: root

    property string message

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        spacing: 16

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            Material.accent: Theme.primary
            running: root.visible
        }

        Label {
            Layout.fillWidth: true
            visible: root.message.length > 0
            text: root.message
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
