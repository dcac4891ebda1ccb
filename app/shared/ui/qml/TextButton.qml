pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvenna.Ui

// A quiet action in the primary colour, mixed case, with an optional icon before the text.
Button {
    id: button

    // A Material icon name; none when empty.
    property string iconName

    flat: true
    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    Material.foreground: Theme.primary

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 6

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.iconName !== ""
                name: button.iconName
                size: 18
                color: label.color
            }
            Label {
                id: label

                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.enabled ? button.Material.foreground : button.Material.hintTextColor
            }
        }
    }
}
