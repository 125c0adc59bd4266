import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A capsule button carrying a suggested request; the whole face runs `action`.
Item {
    id: chip

    property string text
    // A function run when the chip is clicked.
    property var action: null

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    AbstractButton {
        id: button
        anchors.fill: parent
        implicitWidth: implicitContentWidth + 24
        implicitHeight: implicitContentHeight + 12
        text: chip.text
        Accessible.name: chip.text

        contentItem: Text {
            text: chip.text
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.ink
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
        }
        background: Rectangle {
            radius: height / 2
            color: Theme.subtleFill
            border.width: 1
            border.color: Theme.border

            FocusRing {
                control: button
                shapeRadius: parent.radius
            }
        }
        onClicked: {
            const run = chip.action
            if (typeof run === "function")
                run()
        }
    }
}
