pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// A card that is one control as a whole: a tap, Space, Enter or a screen reader's press
// works it. `text` is what a reader says (the content draws its own labels); the caller
// gives the content and the padding around it.
AbstractButton {
    id: card

    // Shrinks a little while pressed, for feedback.
    property bool shrinksWhenPressed: false

    focusPolicy: Qt.StrongFocus
    padding: 16
    scale: card.shrinksWhenPressed && card.down ? 0.98 : 1
    Accessible.role: Accessible.Button
    Accessible.name: card.text
    Accessible.onPressAction: if (card.enabled) card.clicked()
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()

    background: Card {
        border.width: card.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
    HoverHandler { cursorShape: card.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
}
