pragma ComponentBehavior: Bound
import QtQuick
import Ondrel.Views
import Ondrel.Home

// Six tiles, one per kind of file (never "other"), in three equal columns;
// each opens its kind's library listing. The tiles are made once: while the
// library grows only their figures change, so a tile under the pointer keeps
// its hover and nothing is laid out or painted again.
Grid {
    id: grid
    objectName: "categoryGrid"

    columns: 3
    columnSpacing: 14
    rowSpacing: 14
    readonly property real tileWidth: Math.max(10, (width - 2 * columnSpacing) / 3)

    Repeater {
        model: Home.tileCount
        CategoryTile {
            id: cell
            required property int index
            objectName: "tile:" + (cell.info.kind || "")
            width: grid.tileWidth
            info: Home.tiles[cell.index] || ({})
        }
    }
}
