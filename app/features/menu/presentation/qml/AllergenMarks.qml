pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A dish's or an order's allergens in the error colour: each an icon with its short name,
// or the icon alone where room is short (the full name then shows on hover).
Flow {
    id: marks

    // Maps with icon, label and name.
    property var allergens: []
    property bool iconsOnly: false

    spacing: 6
    visible: marks.allergens.length > 0

    Repeater {
        model: marks.allergens

        Rectangle {
            id: mark

            required property var modelData

            objectName: "allergen-" + mark.modelData.label
            implicitWidth: row.implicitWidth + (marks.iconsOnly ? 8 : 16)
            implicitHeight: row.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.14)
            border.width: 1
            border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.45)
            ToolTip.text: mark.modelData.name
            ToolTip.visible: hover.hovered

            HoverHandler { id: hover }

            Row {
                id: row

                anchors.centerIn: parent
                spacing: 4
                Icon { name: mark.modelData.icon; size: 16; color: Theme.error }
                Label {
                    visible: !marks.iconsOnly
                    anchors.verticalCenter: parent.verticalCenter
                    text: mark.modelData.label
                    color: Theme.error
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
        }
    }
}
