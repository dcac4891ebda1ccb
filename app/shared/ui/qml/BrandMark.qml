pragma ComponentBehavior: Bound
import QtQuick
import Orvenna.Ui

// The brand logo in a rounded square, optionally lifted by a soft glow in the primary
// colour. This is the only place that draws the logo.
Item {
    id: root

    property real size: 84
    property real radius: 26
    property bool glow: false

    readonly property url source: "qrc:/qt/qml/Orvenna/Ui/assets/branding/orvenna_logo.png"

    implicitWidth: size
    implicitHeight: size

    // Stacked rounded rectangles, each a little wider than the one before, approximate
    // a blurred shadow; their opacities compound to 28 % under the middle of the mark.
    Repeater {
        id: glowLayers

        readonly property int layers: 8
        readonly property real layerOpacity: 1 - Math.pow(1 - 0.28, 1 / layers)

        model: root.glow ? layers : 0

        Rectangle {
            required property int index

            // From half the blur inside the mark's edge to half the blur outside it.
            readonly property real spread: root.size * 0.35
                                          * (index / (glowLayers.layers - 1) - 0.5)

            x: -spread
            y: root.size * 0.12 - spread
            width: root.size + 2 * spread
            height: root.size + 2 * spread
            radius: Math.max(0, root.radius + spread)
            color: Theme.primary
            opacity: glowLayers.layerOpacity
        }
    }

    // Canvas, because a rounded clip of an image needs a mask and this Qt offers no
    // mask effect without extra modules.
    Canvas {
        id: logo

        anchors.fill: parent
        Component.onCompleted: loadImage(root.source)
        onImageLoaded: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        Connections {
            target: root
            function onRadiusChanged() { logo.requestPaint(); }
        }

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            if (!isImageLoaded(root.source))
                return;
            const r = Math.min(root.radius, width / 2, height / 2);
            ctx.beginPath();
            ctx.roundedRect(0, 0, width, height, r, r);
            ctx.clip();
            ctx.drawImage(root.source, 0, 0, width, height);
        }
    }
}
