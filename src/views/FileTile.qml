import QtQuick
import Ondrel.Views

// A file's tile in a grid: its thumbnail on a rounded plate that shows
// selection and hover, its name (two lines at most, cut in the middle) and
// its caption. The screen sets `isSelected` and handles clicks and the menu;
// dragging the tile offers the file itself.
Item {
    id: tile

    // A FileItem.
    property var file: null
    property real size: 128
    property bool isSelected: false
    readonly property bool hovering: hover.hovered

    readonly property color accent: Theme.systemAccent

    implicitWidth: size + 16
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.spacingNormal

        Item {
            width: tile.size + 16
            height: tile.size + 16

            Rectangle {
                anchors.fill: parent
                radius: Theme.radiusCard
                color: tile.isSelected ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.14)
                                       : tile.hovering ? Theme.subtleFill : "transparent"
                border.width: tile.isSelected ? 2 : 0
                border.color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.7)
            }
            Thumbnail {
                x: 8
                y: 8
                file: tile.file
                size: tile.size
                cornerRadius: 10
            }
        }

        Column {
            width: tile.size + 16
            spacing: Theme.spacingHairline

            Text {
                id: nameText
                readonly property font nameFont: Theme.font("callout", tile.isSelected ? Font.DemiBold : Font.Normal)
                width: parent.width
                // Cut once, from the tile's own width and font.
                text: tile.file ? Views.elideMiddle(tile.file.name, nameFont, tile.size + 16, 2) : ""
                textFormat: Text.PlainText
                font: nameFont
                color: Theme.ink
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: tile.file ? tile.file.detail : ""
                textFormat: Text.PlainText
                font: Theme.font("caption")
                color: Theme.secondaryInk
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    // The whole rectangle takes the pointer, transparent parts included.
    HoverHandler {
        id: hover
    }
    // A grid's flicking must not take a drag that has begun.
    DragHandler {
        id: drag
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
    }
    Drag.active: drag.active
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: tile.file ? { "text/uri-list": Views.uriList(tile.file.path) } : {}
    Drag.imageSource: tile.file && (hover.hovered || drag.active)
                      ? Views.dragImageSource(tile.file.kind, tile.size, Theme.dark, tile.file.path) : ""
}
