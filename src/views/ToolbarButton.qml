import QtQuick
import QtQuick.Controls
import Ondrel.Views

// An icon button of a screen's toolbar: the symbol alone, a soft plate under
// the pointer or while checked, the accent on its symbol while checked, and
// the focus ring when Tab reaches it. A click leaves the keys where they were.
ToolButton {
    id: button

    property string symbol
    property real symbolSize: 14
    property color tint: Theme.secondaryInk
    // The hover help; none when empty.
    property string help

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    // Gone dim with the keys, it lets them go for good: lit again later, it
    // would take them back without a ring, and Space would press it unseen.
    onEnabledChanged: if (!enabled) focus = false
    padding: 7
    Accessible.name: help

    HelpTip {
        shown: button.hovered
        text: button.help
    }

    contentItem: Item {
        implicitWidth: button.symbolSize
        implicitHeight: button.symbolSize

        SymbolImage {
            anchors.centerIn: parent
            name: button.symbol
            symbolSize: button.symbolSize
            tint: button.checked ? Theme.systemAccent : button.tint
            opacity: button.enabled ? 1 : 0.35
        }
    }
    background: Rectangle {
        implicitWidth: 28
        implicitHeight: 28
        radius: 7
        color: button.down ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.12)
                           : button.hovered || button.checked ? Theme.subtleFill : "transparent"

        FocusRing {
            control: button
            shapeRadius: parent.radius
        }
    }
}
