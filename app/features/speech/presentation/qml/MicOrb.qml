pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// The round microphone of the voice screens: the error colour and a stronger glow while
// it listens, the change animated over `duration` milliseconds. The glow stays inside
// the item, around a core of three quarters of its width.
AbstractButton {
    id: orb

    property bool active: false
    property string iconName: "mic"
    property color restColor: Theme.primary
    property color restIconColor: Theme.onPrimary
    property int duration: 200
    // Faded while it cannot be pressed; an orb that only shows the state never fades.
    property bool dimmed: !enabled && !active

    readonly property real core: width * 0.75

    implicitWidth: 156
    implicitHeight: 156
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: orb.text
    Accessible.onPressAction: if (orb.enabled) orb.clicked()

    background: Item {
        Rectangle {
            anchors.centerIn: parent
            width: orb.core * (orb.active ? 1.33 : 1.12)
            height: width
            radius: width / 2
            color: orb.active ? Theme.error : orb.restColor
            opacity: orb.active ? 0.35 : 0.15
            Behavior on width { NumberAnimation { duration: orb.duration } }
            Behavior on opacity { NumberAnimation { duration: orb.duration } }
            Behavior on color { ColorAnimation { duration: orb.duration } }
        }
        Rectangle {
            anchors.centerIn: parent
            width: orb.core
            height: width
            radius: width / 2
            color: orb.active ? Theme.error : orb.restColor
            opacity: orb.dimmed ? 0.5 : 1
            Behavior on color { ColorAnimation { duration: orb.duration } }
        }
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: orb.iconName
            size: orb.core * 0.42
            color: orb.active ? Theme.onError : orb.restIconColor
        }
    }
}
