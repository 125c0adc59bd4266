import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The hover help of a control, the one tooltip of every screen. It is drawn
// from the theme, so it follows the appearance as the rest of the window
// does: the toolkit's shared tooltip takes its colours from a palette that
// does not follow a switch of appearance, and showed a white box in the dark.
// Declare it inside the item it helps. The tip itself is made only while it
// is asked for, so a grid of tiles carries one small item each, not a popup.
Loader {
    id: help

    // What it says; nothing shows while it is empty.
    property string text
    // Whether it is asked for now: usually the pointer resting on the control.
    property bool shown: false
    // How long the pointer rests before it shows.
    property int delay: 500
    // The item it stands over.
    property Item control: parent

    // Whether it has been asked for through the whole delay.
    property bool rested: false
    // A press on the control puts the tip away until the pointer rests again:
    // it would stand over the menu or sheet the press opens.
    // Any item may carry a tip; only the pressable ones have `pressed`.
    // qmllint disable
    readonly property bool controlPressed: !!control && control.pressed === true
    // qmllint enable
    onControlPressedChanged: if (controlPressed) {
        rested = false
        rest.stop()
    }

    objectName: "helpTip"
    // The tip is made once the pointer has rested, and goes as soon as it leaves.
    active: rested && shown && text.length > 0
    onShownChanged: {
        rested = false
        if (shown)
            rest.restart()
        else
            rest.stop()
    }
    Component.onCompleted: if (shown) rest.restart()

    Timer {
        id: rest
        interval: help.delay
        onTriggered: help.rested = true
    }

    sourceComponent: ToolTip {
        id: tip

        // The loaded tip reads its Loader's settings: the tool does not see
        // that a component's outer ids stay in reach.
        // qmllint disable unqualified
        parent: help.control
        visible: true
        text: help.text
        // qmllint enable unqualified
        font: Theme.font("callout")
        topPadding: 5
        bottomPadding: 5
        leftPadding: 9
        rightPadding: 9
        // Above the control, inside the window where there is room.
        margins: 6

        contentItem: Text {
            objectName: "helpTipText"
            text: tip.text
            textFormat: Text.PlainText
            font: tip.font
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        background: Rectangle {
            objectName: "helpTipBackground"
            implicitHeight: 24
            radius: Theme.radiusSmall
            color: Theme.surfaceRaised
            border.width: 1
            border.color: Theme.pageEdge

            BorderImage {
                readonly property real reach: Views.cardShadowReach(8)
                z: -1
                x: -reach
                y: -reach + 2
                width: parent.width + 2 * reach
                height: parent.height + 2 * reach
                source: Views.cardShadowSource(parent.radius, 8, Theme.dark ? 0.4 : 0.18)
                border.left: Views.cardShadowBorder(parent.radius, 8)
                border.right: border.left
                border.top: border.left
                border.bottom: border.left
            }
        }
    }
}
