pragma ComponentBehavior: Bound
import QtQuick
import Ondrel.Views
import Ondrel.Home

// Six tiles, one per kind of file (never "other"), in three equal columns;
// each opens its kind's library listing.
Grid {
    id: grid
    objectName: "categoryGrid"

    columns: 3
    columnSpacing: 14
    rowSpacing: 14
    readonly property real tileWidth: Math.max(10, (width - 2 * columnSpacing) / 3)

    Repeater {
        model: Home.tiles
        CategoryTile {
            id: cell
            required property var modelData
            objectName: "tile:" + cell.modelData.kind
            width: grid.tileWidth
            info: cell.modelData
        }
    }
}
