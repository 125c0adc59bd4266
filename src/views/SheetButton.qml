import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A capsule button of a sheet's footer; the prominent one is filled with the accent colour.
AbstractButton {
    id: button

    property bool prominent: false

    hoverEnabled: true
    leftPadding: 18
    rightPadding: 18
    topPadding: 7
    bottomPadding: 7
    Accessible.name: text

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: Theme.font("body", Font.DemiBold)
        color: button.prominent ? Views.textOn(Theme.systemAccent) : Theme.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 32
        radius: height / 2
        opacity: button.enabled ? 1 : 0.5
        color: button.prominent ? (button.down ? Qt.darker(Theme.systemAccent, 1.15) : Theme.systemAccent)
                                : (button.down ? Theme.border : Theme.subtleFill)
        border.width: button.prominent ? 0 : 1
        border.color: Theme.border

        FocusRing {
            control: button
            shapeRadius: parent.radius
            gap: button.prominent ? 2 : 0
        }
    }
}
