import QtQuick
import Ondrel.Views

// Padded content on a rounded surface with a hairline border and a soft
// shadow. Stretches to the width it is given; as high as its padded content.
Item {
    id: card

    property real padding: 16
    default property alias content: body.data

    readonly property real cornerRadius: 20
    readonly property real shadowBlur: 10
    readonly property real shadowReach: Views.cardShadowReach(shadowBlur)

    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding

    // Painted once and stretched: no blur runs while the screen scrolls.
    BorderImage {
        x: -card.shadowReach
        y: -card.shadowReach + 4
        width: card.width + 2 * card.shadowReach
        height: card.height + 2 * card.shadowReach
        source: Views.cardShadowSource(card.cornerRadius, card.shadowBlur, 0.04)
        border.left: Views.cardShadowBorder(card.cornerRadius, card.shadowBlur)
        border.right: border.left
        border.top: border.left
        border.bottom: border.left
        smooth: true
    }

    Rectangle {
        anchors.fill: parent
        radius: card.cornerRadius
        color: Theme.surface
        border.color: Theme.border
        border.width: 1
    }

    Item {
        id: body
        x: card.padding
        y: card.padding
        width: Math.max(0, card.width - 2 * card.padding)
        height: childrenRect.height
    }
}
