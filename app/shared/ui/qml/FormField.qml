pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui

// A filled text field with its label and the message of a failed check under it. The
// label stands in the empty field and moves up, small, over the text typed; a field with
// a hint (a sample of what to type) keeps its label small above and shows the hint in the
// empty field instead.
ColumnLayout {
    id: field

    property string label
    property string hint
    // What a screen reader calls the field: its label, unless the label is only a sample.
    property string spokenName: field.label
    // What is typed turns into capitals at once, so what is sent is what is seen.
    property bool upperCase: false
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias maximumLength: input.maximumLength
    property alias horizontalAlignment: input.horizontalAlignment
    property alias font: input.font
    property alias input: input
    property string error: ""
    default property alias trailing: trailingRow.data

    signal accepted()

    spacing: 4

    TextField {
        id: input

        readonly property bool centred: input.horizontalAlignment === TextInput.AlignHCenter
        // The label stays readable above the text once there is some, or above a hint.
        readonly property bool labelRaised: field.hint !== "" || (input.length > 0 && !input.centred)

        Layout.fillWidth: true
        Layout.preferredHeight: 56
        leftPadding: 16
        rightPadding: 16 + trailingRow.width
        topPadding: input.labelRaised ? 24 : 8
        bottomPadding: input.labelRaised ? 6 : 16
        placeholderText: input.centred ? "" : field.hint !== "" ? field.hint : field.label
        onAccepted: field.accepted()
        Accessible.name: field.spokenName
        Accessible.description: field.error !== "" ? field.error : field.hint
        onTextEdited: {
            if (!field.upperCase || input.text === input.text.toUpperCase())
                return
            const cursor = input.cursorPosition
            input.text = input.text.toUpperCase()
            input.cursorPosition = cursor
        }
        background: Rectangle {
            radius: 16
            color: Qt.rgba(Theme.surfaceContainerHighest.r, Theme.surfaceContainerHighest.g, Theme.surfaceContainerHighest.b, 0.4)
            border.width: input.activeFocus ? 2 : 1
            border.color: field.error !== "" ? Theme.error : input.activeFocus ? Theme.primary : Theme.outlineVariant
        }

        // The style hides the placeholder of a focused centred field; a field focused as
        // soon as it is shown (the e-mailed code) would never show its hint.
        Label {
            x: input.leftPadding
            y: input.topPadding
            width: input.width - input.leftPadding - input.rightPadding
            height: input.height - input.topPadding - input.bottomPadding
            visible: input.centred && input.length === 0 && input.preeditText === ""
            text: field.hint !== "" ? field.hint : field.label
            font: input.font
            color: input.placeholderTextColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: input.verticalAlignment
        }
        Label {
            x: input.leftPadding
            y: 7
            visible: input.labelRaised
            text: field.label
            font.pixelSize: 12
            color: field.error !== "" ? Theme.error : input.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        }
        Row {
            id: trailingRow

            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        visible: field.error !== ""
        text: field.error
        color: Theme.error
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
