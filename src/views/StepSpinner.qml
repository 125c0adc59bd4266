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

    Repeater {
        model: 8

        Rectangle {
            required property int index
            // How many steps ago this spoke led (0: it leads now).
            readonly property int age: ((spinner.step - index) % 8 + 8) % 8

            x: (spinner.width - width) / 2
            width: Math.max(1.5, spinner.width * 0.13)
            height: spinner.height * 0.3
            radius: width / 2
            color: spinner.color
            opacity: 1 - age * 0.11
            antialiasing: true
            transform: Rotation {
                origin.x: width / 2
                origin.y: spinner.height / 2
                angle: index * 45
            }
        }
    }
}
