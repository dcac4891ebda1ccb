pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The flat top bar in the page colour: back when there is somewhere to return (or, for a
// page that always offers it, home), the title.
ToolBar {
    id: bar

    property string title: ""
    // Back also without a previous location, going home then.
    property bool homeWhenNoBack: false
    default property alias actions: actionsRow.data

    implicitHeight: 64
    background: Rectangle { color: Theme.surface }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        IconButton {
            objectName: "backButton"
            visible: Navigator.canGoBack || bar.homeWhenNoBack
            iconName: "arrow_back"
            tip: "Indietro"
            onClicked: Navigator.canGoBack ? Navigator.back() : Navigator.goTo(Pages.Home)
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: Navigator.canGoBack || bar.homeWhenNoBack ? 0 : 8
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
