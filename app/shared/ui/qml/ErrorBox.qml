pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// The error of a form, in the error-container colour.
Rectangle {
    id: box

    property string message: ""

    visible: message !== ""
    implicitHeight: row.implicitHeight + 24
    radius: 14
    color: Theme.errorContainer

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Icon {
            Layout.alignment: Qt.AlignTop
            name: "error_outline"
            size: 20
            color: Theme.onErrorContainer
        }
        Label {
            Layout.fillWidth: true
            text: box.message
            wrapMode: Text.WordWrap
            color: Theme.onErrorContainer
        }
    }
}
