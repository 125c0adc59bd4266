import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A capsule button with a symbol and a title: translucent, or filled with
// `tint` when prominent.
Button {
    id: button

    property string symbol
    property bool prominent: false
    property color tint: Theme.systemAccent
    property bool large: false

    readonly property color textColor: prominent ? "white" : Theme.ink

    font: Theme.font(large ? "body" : "callout", Font.DemiBold)
    leftPadding: large ? 18 : 14
    rightPadding: leftPadding
    topPadding: large ? 9 : 6
    bottomPadding: topPadding
    opacity: enabled ? 1 : 0.45
    hoverEnabled: true

    contentItem: Row {
        spacing: Theme.spacingCompact
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.symbol.length > 0
            name: button.symbol
            tint: button.textColor
            symbolSize: button.large ? 15 : 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.textColor
        }
    }
    background: Rectangle {
        radius: height / 2
        color: button.prominent ? (button.down ? Qt.darker(button.tint, 1.15) : button.tint)
                                : button.down ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.14)
                                : button.hovered ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.09)
                                : Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.05)
        border.width: 1
        border.color: button.prominent ? Qt.rgba(1, 1, 1, 0.18) : Theme.border
    }
}
