import QtQuick
import Ondrel.Views

// The recording indicator: a 9-point dot with a ring that grows to 2.2 times
// and fades every 1.2 s, drawn outside the dot's frame without taking space.
Item {
    id: dot

    property color color: Theme.recording

    implicitWidth: 9
    implicitHeight: 9

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: dot.color
    }

    // The ring's 6-point stroke is centred on the dot's outline.
    Rectangle {
        id: ring
        anchors.centerIn: parent
        width: dot.width + 6
        height: dot.height + 6
        radius: width / 2
        color: "transparent"
        border.width: 6
        border.color: Qt.rgba(dot.color.r, dot.color.g, dot.color.b, 0.5)
        scale: 1
        opacity: 0.8
    }

    ParallelAnimation {
        running: dot.visible
        loops: Animation.Infinite
        NumberAnimation { target: ring; property: "scale"; from: 1; to: 2.2; duration: 1200; easing.type: Easing.OutQuad }
        NumberAnimation { target: ring; property: "opacity"; from: 0.8; to: 0; duration: 1200; easing.type: Easing.OutQuad }
    }
}
