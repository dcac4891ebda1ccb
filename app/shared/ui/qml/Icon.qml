import QtQuick
import Orvenna.Ui

// One icon of the Material icons font, named as the font names it ("lock", "mic",
// "outbox", "table_restaurant", …): the font turns the name into the glyph.
Text {
    id: icon

    property string name
    property real size: 24

    text: icon.name
    color: Theme.onSurface
    font.family: iconFont.name
    font.pixelSize: icon.size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true

    FontLoader {
        id: iconFont

        source: "qrc:/qt/qml/Orvenna/Ui/fonts/MaterialIcons-Regular.ttf"
    }
}
