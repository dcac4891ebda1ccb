pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui

// One of the two legal documents, rendered from its asset.
Page {
    id: page

    objectName: "legalPage"
    property string source: ""
    // The values of the document's placeholders; a missing one reads «non indicato».
    property var fields: ({})

    background: Rectangle { color: Theme.surface }
    header: TopBar { title: page.title }

    LegalDocument { id: document; source: page.source; fields: page.fields }

    Label {
        anchors.centerIn: parent
        visible: !document.available
        text: "Documento non disponibile."
        color: Theme.onSurfaceVariant
    }

    ListView {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        visible: document.available
        model: document
        spacing: 6
        topMargin: 12
        bottomMargin: 24

        delegate: Item {
            id: block

            required property string kind
            required property string text

            width: ListView.view.width
            implicitHeight: kind === "bullet" ? bullet.implicitHeight : kind === "note" ? note.implicitHeight
                                                                                      : plain.implicitHeight

            Label {
                id: plain

                width: parent.width
                visible: block.kind !== "bullet" && block.kind !== "note"
                text: block.text
                textFormat: Text.StyledText
                wrapMode: Text.WordWrap
                color: Theme.onSurface
                lineHeight: block.kind === "paragraph" ? 1.55 : 1.0
                bottomPadding: block.kind === "paragraph" ? 14 : 4
                topPadding: block.kind === "heading" ? 10 : 0
                font.pixelSize: block.kind === "title" ? 24 : block.kind === "heading" ? 18 : 15
                font.weight: block.kind === "title" ? Font.ExtraBold : block.kind === "heading" ? Font.Bold
                                                                                             : Font.Normal
            }
            RowLayout {
                id: bullet

                width: parent.width
                visible: block.kind === "bullet"
                spacing: 10

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 8
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.primary
                }
                Label {
                    Layout.fillWidth: true
                    text: block.text
                    textFormat: Text.StyledText
                    wrapMode: Text.WordWrap
                    lineHeight: 1.5
                    color: Theme.onSurface
                }
            }
            Rectangle {
                id: note

                width: parent.width
                visible: block.kind === "note"
                implicitHeight: noteText.implicitHeight + 24
                radius: 12
                color: Qt.rgba(Theme.tertiaryContainer.r, Theme.tertiaryContainer.g, Theme.tertiaryContainer.b, 0.5)

                Icon {
                    x: 12
                    y: 12
                    name: "info"
                    size: 18
                    color: Theme.onTertiaryContainer
                }
                Label {
                    id: noteText

                    anchors.fill: parent
                    anchors.margins: 12
                    anchors.leftMargin: 40
                    text: block.text
                    textFormat: Text.StyledText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 13
                    lineHeight: 1.4
                    color: Theme.onTertiaryContainer
                }
            }
        }
    }
}
