pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The flat top bar in the page colour: back when there is somewhere to return, the title.
ToolBar {
    id: bar

    property string title: ""
    default property alias actions: actionsRow.data

    implicitHeight: 64
    background: Rectangle { color: Theme.surface }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        ToolButton {
            visible: Navigator.canGoBack
            implicitWidth: 44
            implicitHeight: 44
            onClicked: Navigator.back()
            ToolTip.text: "Indietro"
            ToolTip.visible: hovered
            contentItem: Icon { name: "arrow_back"; size: 24; color: Theme.onSurface }
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: Navigator.canGoBack ? 0 : 8
            text: bar.title
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        Row {
            id: actionsRow

            spacing: 4
        }
    }
}
