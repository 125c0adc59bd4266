import QtQuick
import Ondrel.Views

// An indeterminate progress mark that moves only when told: eight spokes
// round its centre, the leading one darkest, the lead passing on one place
// each time `step` grows. A spinner that turns by itself draws a frame every
// refresh of the screen for as long as it shows; this one draws once a step.
Item {
    id: spinner

    property int step: 0
    property color color: Theme.secondaryInk

    implicitWidth: 16
    implicitHeight: 16

    component Spoke: Rectangle {
        id: spoke
        required property int index
        property int step
        property real side
        property color tint
        // How many steps ago this spoke led (0: it leads now).
        readonly property int age: ((step - index) % 8 + 8) % 8

        x: (side - width) / 2
        width: Math.max(1.5, side * 0.13)
        height: side * 0.3
        radius: width / 2
        color: tint
        opacity: 1 - age * 0.11
        antialiasing: true
        transform: Rotation {
            origin.x: spoke.width / 2
            origin.y: spoke.side / 2
            angle: spoke.index * 45
        }
    }

    Spoke { index: 0; step: spinner.step; side: spinner.width; tint: spinner.color }
    Spoke { index: 1; step: spinner.step; side: spinner.width; tint: spinner.color }
    Spoke { index: 2; step: spinner.step; side: spinner.width; tint: spinner.color }
    Spoke { index: 3; step: spinner.step; side: spinner.width; tint: spinner.color }
    Spoke { index: 4; step: spinner.step; side: spinner.width; tint: spinner.color }
    Spoke { index: 5; step: spinner.step; side: spinner.width; tint: spinner.color }
    Spoke { index: 6; step: spinner.step; side: spinner.width; tint: spinner.color }
    Spoke { index: 7; step: spinner.step; side: spinner.width; tint: spinner.color }
}
