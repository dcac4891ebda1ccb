pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// Floating snack bar. It only draws and reports clicks: when to show it and for how
// long is up to its owner.
Rectangle {
    id: root

    property string text
    property string actionText

    signal actionTriggered
    signal dismissed

    implicitWidth: row.implicitWidth + row.anchors.leftMargin + row.anchors.rightMargin
    implicitHeight: Math.max(48, row.implicitHeight + 12)
    radius: 14
    color: Theme.inverseSurface

    // Faint drop shadow: the bar floats above the page.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.16)
    }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        spacing: 4

        Label {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            text: root.text
            color: Theme.onInverseSurface
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        Button {
            id: actionButton

            visible: root.actionText.length > 0
            flat: true
            text: root.actionText
            onClicked: root.actionTriggered()
            Accessible.name: actionButton.text
            Accessible.onPressAction: actionButton.clicked()

            contentItem: Label {
                text: actionButton.text
                color: Theme.inversePrimary
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        IconButton {
            iconName: "close"
            iconSize: 20
            iconColor: Theme.onInverseSurface
            tip: "Chiudi"
            onClicked: root.dismissed()
        }
    }
}
