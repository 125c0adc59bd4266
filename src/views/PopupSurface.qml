import QtQuick
import Ondrel.Views

// The face of everything that floats over a screen and offers a choice: a
// menu, a picker's list. A raised, rounded surface with a hairline edge and
// a soft shadow painted once and stretched, the same in either appearance.
Item {
    implicitWidth: 220
    implicitHeight: 20

    BorderImage {
        readonly property real reach: Views.cardShadowReach(14)
        x: -reach
        y: -reach + 3
        width: parent.width + 2 * reach
        height: parent.height + 2 * reach
        source: Views.cardShadowSource(Theme.radiusSmall, 14, Theme.dark ? 0.45 : 0.22)
        border.left: Views.cardShadowBorder(Theme.radiusSmall, 14)
        border.right: border.left
        border.top: border.left
        border.bottom: border.left
    }
    Rectangle {
        objectName: "popupSurface"
        anchors.fill: parent
        radius: Theme.radiusSmall
        color: Theme.surfaceRaised
        border.width: 1
        border.color: Theme.border
    }
}
