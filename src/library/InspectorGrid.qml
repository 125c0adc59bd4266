pragma ComponentBehavior: Bound
import QtQuick
import Ondrel.Views

// Label and value pairs in two columns; values are selectable and cut in
// the middle after two lines.
Grid {
    id: grid

    property var rows: []
    readonly property real labelWidth: 90

    columns: 2
    columnSpacing: 14
    rowSpacing: 8

    Repeater {
        model: grid.rows.length * 2
        delegate: TextEdit {
            required property int index
            readonly property var row: grid.rows[Math.floor(index / 2)]
            readonly property bool isLabel: index % 2 === 0
            width: isLabel ? grid.labelWidth : Math.max(0, grid.width - grid.labelWidth - grid.columnSpacing)
            readOnly: true
            selectByMouse: !isLabel
            wrapMode: TextEdit.Wrap
            text: row ? (isLabel ? row.label : Views.elideMiddle(row.value, Theme.font("callout"), width, 2)) : ""
            textFormat: TextEdit.PlainText
            font: Theme.font("callout")
            color: isLabel ? Theme.secondaryInk : Theme.ink
        }
    }
}
