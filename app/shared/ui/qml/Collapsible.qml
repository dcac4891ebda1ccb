pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// A column that grows into place when shown and shrinks away when hidden. Fully shrunk,
// it leaves the layout and the focus chain, so its fields cannot be tabbed into.
Item {
    id: root

    property bool shown: true
    property alias spacing: column.spacing
    default property alias content: column.data

    implicitWidth: column.implicitWidth
    implicitHeight: root.shown ? column.implicitHeight : 0
    visible: root.shown || root.height > 0
    clip: true

    Behavior on implicitHeight {
        NumberAnimation { duration: 260; easing.type: Easing.InOutCubic }
    }

    ColumnLayout {
        id: column

        width: root.width
        spacing: 12
    }
}
