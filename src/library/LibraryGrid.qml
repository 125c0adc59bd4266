pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Library

// The loaded files as tiles, as many columns as fit between the smallest and
// largest tile width for the thumbnail size. A click follows the browser's
// selection rule, and so do the arrow keys, Home and End (Shift extending);
// Space previews and Delete asks to move the selection to the Trash.
// Delegates are reused as they scroll.
GridView {
    id: grid

    required property LibraryBrowserModel browser

    readonly property real thumbnailSize: Math.max(72, Math.min(220, Library.thumbnailSize))
    readonly property real minItem: thumbnailSize + 28
    readonly property real maxItem: thumbnailSize + 70
    readonly property real itemSpacing: 6
    readonly property real available: Math.max(0, width - 40)
    readonly property int columns: Math.max(1, Math.floor((available + itemSpacing) / (minItem + itemSpacing)))
    readonly property real itemWidth: Math.min(maxItem, (available + itemSpacing) / columns - itemSpacing)

    objectName: "libraryGrid"
    clip: true
    focus: true
    // The files take the keys (arrows, Space, Delete), so Tab reaches them.
    activeFocusOnTab: true
    reuseItems: true
    cellWidth: itemWidth + itemSpacing
    cellHeight: thumbnailSize + 16 + 48 + 16
    // Equal margins that leave exactly the columns' width, so the grid sits centred.
    leftMargin: Math.max(0, Math.floor((width - columns * cellWidth) / 2))
    rightMargin: leftMargin
    bottomMargin: Theme.contentMargin
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    // The tiles' taps call through here: the compiled call straight from the
    // handler to the browser fails with a type error.
    function clickTile(row, modifiers) {
        grid.forceActiveFocus()
        grid.browser.click(row, modifiers)
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space) {
            event.accepted = grid.browser.previewSelected()
        } else if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) {
            event.accepted = !event.isAutoRepeat && grid.browser.deleteKeyPressed(event.key, event.modifiers)
        } else if (grid.browser.moveKeyPressed(event.key, event.modifiers, grid.columns)) {
            grid.positionViewAtIndex(grid.browser.currentRow, GridView.Contain)
            event.accepted = true
        }
    }

    FileContextMenu {
        id: menu
    }

    // Over the view, not its scrolling content, and inside its clip.
    FocusRing {
        parent: grid
        anchors.margins: 2
        shapeRadius: Theme.radiusSmall
    }

    // A click between or below the tiles clears the selection.
    MouseArea {
        parent: grid.contentItem
        z: -1
        x: -grid.leftMargin
        width: grid.width
        height: Math.max(grid.contentHeight + grid.bottomMargin, grid.height)
        onClicked: (mouse) => {
            grid.forceActiveFocus()
            // A tile's own tap handler has the click on a tile.
            if (grid.indexAt(mouse.x + x, mouse.y) < 0)
                grid.browser.clearSelection()
        }
    }

    delegate: Item {
        id: cell

        required property int index
        required property var file
        required property bool selected

        width: grid.cellWidth
        height: grid.cellHeight

        FileTile {
            objectName: "tile:" + cell.index
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            file: cell.file
            size: grid.thumbnailSize
            isSelected: cell.selected
        }
        // Handlers rather than a mouse area, so that the tile's own drag
        // still takes a press that moves.
        TapHandler {
            id: leftTap
            acceptedButtons: Qt.LeftButton
            onTapped: grid.clickTile(cell.index, leftTap.point.modifiers)
            onDoubleTapped: {
                if (cell.file.valid)
                    Views.open([cell.file])
            }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: menu.openFor(Views.contextMenu(grid.browser.menuItems(cell.index), grid.browser.allFiles()))
        }
    }
}
