import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A button in the glass look: a translucent capsule with a hairline edge,
// or, when prominent, filled with its tint. A symbol before the title, or
// the symbol alone; large unless told otherwise (small in lists and dialogs).
Button {
    id: button

    property string symbol
    property color tint: Theme.ink
    property bool prominent: false
    property bool large: true
    // The hover help; none when empty.
    property string help
    // Unlike `enabled`, an inactive button still shows its help on hover;
    // it looks disabled and a click does nothing.
    property bool active: true

    // A click on an active button.
    signal activated()

    readonly property bool iconOnly: text.length === 0
    // Filled, the tint as deep (or light) as its label needs to read.
    readonly property color fill: Theme.fillOf(tint, Theme.dark)
    readonly property color face: prominent ? Views.textOn(fill) : Theme.inkOf(tint, Theme.dark)

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    leftPadding: iconOnly ? (large ? 9 : 6) : (large ? 14 : 10)
    rightPadding: leftPadding
    topPadding: large ? 7 : 4
    bottomPadding: topPadding
    font: Theme.font("body", Font.DemiBold)
    opacity: enabled && active ? 1 : 0.45
    Accessible.name: text.length > 0 ? text.replace(/&&/g, "&") : help

    HelpTip {
        shown: button.hovered
        text: button.help
    }

    contentItem: Row {
        spacing: Theme.spacingCompact

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.symbol.length > 0
            name: button.symbol
            tint: button.face
            symbolSize: button.large ? 15 : 12
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.iconOnly
            // As the toolkit's own buttons draw a title: "&&" is one "&".
            text: button.text.replace(/&&/g, "&")
            textFormat: Text.PlainText
            font: button.font
            color: button.face
            elide: Text.ElideRight
        }
    }
    background: Rectangle {
        implicitHeight: button.large ? 32 : 24
        implicitWidth: button.iconOnly ? implicitHeight : 0
        radius: height / 2
        readonly property bool pressed: button.down && button.active
        color: button.prominent ? (pressed ? Qt.darker(button.fill, 1.15) : button.fill)
                                : Qt.rgba(button.tint.r, button.tint.g, button.tint.b,
                                          pressed ? 0.16 : button.hovered && button.active ? 0.11 : 0.07)
        border.width: 1
        border.color: button.prominent ? Qt.rgba(1, 1, 1, 0.18) : Theme.border

        FocusRing {
            control: button
            shapeRadius: parent.radius
            gap: button.prominent ? 2 : 0
        }
    }

    onClicked: if (active) activated()
}
