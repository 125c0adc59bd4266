import QtQuick
import QtQuick.Controls
import Ondrel.Views

// One insight: a tinted symbol, a title over a value and a line of detail,
// and a chevron; the whole card is the button.
AbstractButton {
    id: card

    property string symbol
    property color tint: Theme.accent
    property string title
    property string value
    property string detail

    hoverEnabled: true
    padding: 14
    Accessible.name: title

    contentItem: Row {
        spacing: Theme.spacingWide
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: Theme.radiusMedium
            color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.14)
            SymbolImage {
                anchors.centerIn: parent
                name: card.symbol
                tint: card.tint
                textStyle: "title3"
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            // Beside the 44-point square and the chevron, 14 points from each.
            width: parent.width - 44 - Theme.font("caption").pixelSize - 28
            spacing: Theme.spacingHairline
            Text {
                width: parent.width
                text: card.title.toUpperCase()
                textFormat: Text.PlainText
                font: Theme.font("caption", Font.DemiBold)
                color: Theme.secondaryInk
                elide: Text.ElideRight
            }
            Text {
                objectName: "value"
                width: parent.width
                text: card.value
                textFormat: Text.PlainText
                font.family: Theme.heroFont.family
                font.pixelSize: Theme.font("title3").pixelSize
                font.weight: Font.Bold
                color: Theme.ink
                elide: Text.ElideRight
            }
            // Two lines at most: "Transcribed on your computer, written up
            // by Claude" is longer than the column is wide.
            Text {
                objectName: "detail"
                width: parent.width
                text: card.detail
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.secondaryInk
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            tint: Theme.tertiaryInk
            textStyle: "caption"
        }
    }

    background: Item {
        FocusRing {
            control: card
            shapeRadius: 18
        }
        BorderImage {
            readonly property real reach: Views.cardShadowReach(8)
            x: -reach
            y: -reach + 3
            width: parent.width + 2 * reach
            height: parent.height + 2 * reach
            source: Views.cardShadowSource(18, 8, 0.04)
            border.left: Views.cardShadowBorder(18, 8)
            border.right: border.left
            border.top: border.left
            border.bottom: border.left
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Theme.surface
            border.width: 1
            border.color: card.hovered ? Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.4) : Theme.border
        }
    }
}
