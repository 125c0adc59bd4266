import QtQuick
import Ondrel.Views

// One download source on the Downloaded From overview: its icon, title and
// how many files of what size came from it. Hovering tints the border with
// the source's colour. Tab reaches it: Space or Return opens its files.
Item {
    id: tile

    property string sourceID
    property string title
    property string countLine
    signal clicked()

    implicitWidth: 200
    implicitHeight: 46 + 32
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Keys.onSpacePressed: (event) => { event.accepted = !event.isAutoRepeat; if (event.accepted) tile.clicked() }
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusXLarge
        color: Theme.surface
        border.width: 1
        readonly property color sourceColor: Theme.sourceColor(tile.sourceID, Theme.dark)
        border.color: hover.hovered ? Qt.rgba(sourceColor.r, sourceColor.g, sourceColor.b, 0.45) : Theme.border

        FocusRing {
            control: tile
            shapeRadius: parent.radius
        }
    }

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingWide

        SourceIcon {
            anchors.verticalCenter: parent.verticalCenter
            sourceID: tile.sourceID
            size: 46
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: tile.width - 46 - 14 - 32
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("headline")
                color: Theme.ink
            }
            Text {
                text: tile.countLine
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
        }
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: tile.clicked()
    }
}
