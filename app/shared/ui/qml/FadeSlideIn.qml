pragma ComponentBehavior: Bound
import QtQuick

// Wraps one item and lets it rise into place while fading in, once, after an optional
// delay. Pages stagger their sections by giving each a larger delay. The item keeps
// its own size (typically `width: parent.width`); the wrapper takes the item's height.
Item {
    id: root

    default property Item content
    property int delay: 0
    property real offset: 14
    property int duration: 380

    property real progress: 0

    implicitWidth: content ? content.implicitWidth : 0
    implicitHeight: content ? content.height : 0
    opacity: progress
    transform: Translate {
        y: (1 - root.progress) * root.offset
    }

    onContentChanged: {
        if (content)
            content.parent = root;
    }

    NumberAnimation {
        id: entrance

        target: root
        property: "progress"
        from: 0
        to: 1
        duration: root.duration
        easing.type: Easing.OutCubic
    }

    Timer {
        id: delayTimer

        interval: root.delay
        onTriggered: entrance.start()
    }

    Component.onCompleted: {
        if (delay > 0)
            delayTimer.start();
        else
            entrance.start();
    }

    // A view that leaves before its turn must never start animating.
    Component.onDestruction: delayTimer.stop()
}
