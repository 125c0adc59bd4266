import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Home

// One kind's tile: its icon, label, number of files and their size, on a
// card washed with the kind's colour from the top-trailing corner.
AbstractButton {
    id: tile

    // The tile's texts: kind, label, countLine, sizeLine, filled.
    property var info: ({})
    readonly property color kindColor: Theme.kindColor(tile.info.kind || "other", Theme.dark)

    hoverEnabled: true
    padding: 16
    scale: hovered ? 1.015 : 1.0
    Behavior on scale { SpringAnimation { spring: 5; damping: 1; epsilon: 0.0005 } }
    Accessible.name: info.label || ""
    onClicked: Home.openKind(info.kind)

    contentItem: Column {
        spacing: Theme.spacingWide
        Item {
            width: parent.width
            height: 40
            KindIcon {
                kind: tile.info.kind || "other"
                size: 40
            }
            SymbolImage {
                anchors.right: parent.right
                anchors.top: parent.top
                name: "arrow.up.right"
                tint: Theme.tertiaryInk
                textStyle: "caption"
                opacity: tile.hovered ? 1 : 0
            }
        }
        Column {
            width: parent.width
            spacing: 3
            Text {
                width: parent.width
                text: tile.info.label || ""
                textFormat: Text.PlainText
                font: Theme.sectionFont
                color: Theme.ink
                elide: Text.ElideRight
            }
            Text {
                objectName: "countLine"
                width: parent.width
                text: tile.info.countLine || ""
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "sizeLine"
            width: parent.width
            text: tile.info.sizeLine || ""
            textFormat: Text.PlainText
            font: Theme.statFont
            color: tile.info.filled ? tile.kindColor : Theme.tertiaryInk
            elide: Text.ElideRight
        }
    }

    background: Item {
        FocusRing {
            control: tile
            shapeRadius: 20
        }
        BorderImage {
            readonly property real blur: tile.hovered ? 16 : 10
            readonly property real reach: Views.cardShadowReach(blur)
            x: -reach
            y: -reach + (tile.hovered ? 8 : 4)
            width: parent.width + 2 * reach
            height: parent.height + 2 * reach
            source: Views.cardShadowSource(20, blur, tile.hovered ? 0.08 : 0.04)
            border.left: Views.cardShadowBorder(20, blur)
            border.right: border.left
            border.top: border.left
            border.bottom: border.left
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusXLarge
            color: Theme.surface
            // The wash of the kind's colour, centred on the top-trailing corner.
            Canvas {
                anchors.fill: parent
                readonly property color tint: tile.kindColor
                readonly property real strength: tile.info.filled ? 0.13 : 0.04
                onTintChanged: requestPaint()
                onStrengthChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const g = ctx.createRadialGradient(width, 0, 0, width, 0, 170)
                    g.addColorStop(0, Qt.rgba(tint.r, tint.g, tint.b, strength))
                    g.addColorStop(1, Qt.rgba(tint.r, tint.g, tint.b, 0))
                    ctx.fillStyle = g
                    ctx.beginPath()
                    ctx.roundedRect(0, 0, width, height, 20, 20)
                    ctx.fill()
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusXLarge
            color: "transparent"
            border.width: 1
            border.color: Theme.border
        }
    }
}
