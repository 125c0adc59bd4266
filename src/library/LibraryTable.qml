pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Library

// The loaded files as a table of name, kind, size, date and download
// source, in the Sort menu's order; a click on a column's header sorts by it. Clicks, Control- and Shift-clicks, the arrow keys, Home and
// End (Shift extending from the anchor) select, by the grid's rule; a double
// click opens the clicked row's files through the root model; Space
// previews and Delete asks to move the selection to the Trash; a row's name
// drags out as the file. Cells are reused as they scroll.
Item {
    id: table

    required property LibraryBrowserModel browser
    // The rows come from the browser; set to null while the table is hidden.
    property var model: null
    readonly property alias view: tableView
    readonly property int count: table.model ? table.browser.count : 0

    // Minimum and ideal widths of Name, Kind, Size, Date and From; Name takes what is left.
    // Kind holds an extension of ten capitals whole (the model's longest).
    readonly property var minimumWidths: [220, 60, 60, 110, 80]
    readonly property var idealWidths: [360, 96, 80, 134, 120]
    readonly property real sideMargin: 20

    function columnWidth(column) {
        if (column < 0 || column >= 5)
            return 0
        if (column > 0)
            return idealWidths[column]
        let others = 0
        for (let i = 1; i < 5; ++i)
            others += idealWidths[i]
        return Math.max(minimumWidths[0], tableView.width - 2 * sideMargin - others)
    }

    function clickRow(row, modifiers) {
        tableView.forceActiveFocus()
        table.browser.click(row, modifiers)
    }

    function openRow(row) {
        Views.open(table.browser.openItems(row))
    }

    function showMenu(row) {
        menu.openFor(Views.contextMenu(table.browser.menuItems(row), table.browser.allFiles()))
    }

    objectName: "libraryTable"
    onWidthChanged: tableView.forceLayout()

    readonly property LibraryTableModel columns: table.browser.table

    FileContextMenu {
        id: menu
    }

    HorizontalHeaderView {
        id: header
        objectName: "libraryTableHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        syncView: tableView
        leftMargin: tableView.leftMargin
        rightMargin: tableView.rightMargin
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        delegate: Item {
            id: headerCell

            required property int column
            readonly property bool sorted: table.columns.sortColumn === column
            readonly property bool sortable: table.columns.sortFor(column).length > 0

            implicitWidth: table.columnWidth(column)
            implicitHeight: 28

            Row {
                x: headerCell.column === 0 ? 4 : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingTight
                Text {
                    objectName: "columnTitle:" + headerCell.column
                    anchors.verticalCenter: parent.verticalCenter
                    text: table.columns.title(headerCell.column)
                    textFormat: Text.PlainText
                    font: Theme.font("caption", headerCell.sorted ? Font.Bold : Font.DemiBold)
                    color: headerCell.sorted ? Theme.ink : Theme.secondaryInk
                }
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: headerCell.sorted
                    name: "chevron.down"
                    symbolSize: 9
                    tint: Theme.secondaryInk
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.border
            }
            TapHandler {
                enabled: headerCell.sortable
                onTapped: table.columns.sortBy(headerCell.column)
            }
            HoverHandler {
                id: headerHover
                enabled: headerCell.sortable
                cursorShape: Qt.PointingHandCursor
            }
            HelpTip {
                shown: headerHover.hovered
                delay: 600
                text: table.columns.help(headerCell.column)
            }
        }
    }
    // The header's rule runs across the whole width, not only under the columns.
    Rectangle {
        anchors.top: header.bottom
        anchors.topMargin: -1
        width: parent.width
        height: 1
        color: Theme.border
    }

    TableView {
        id: tableView
        objectName: "libraryTableView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        leftMargin: table.sideMargin
        rightMargin: table.sideMargin
        clip: true
        focus: true
        // The rows take the keys (arrows, Space, Delete), so Tab reaches them.
        activeFocusOnTab: true
        reuseItems: true

        // Over the view, not its scrolling content, and inside its clip.
        FocusRing {
            parent: tableView
            anchors.margins: 2
            shapeRadius: Theme.radiusSmall
        }
        boundsBehavior: Flickable.StopAtBounds
        model: table.model ? table.columns : null
        columnWidthProvider: (column) => table.columnWidth(column)
        rowHeightProvider: () => 30
        ScrollBar.vertical: ScrollBar {}

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space) {
                event.accepted = table.browser.previewSelected()
            } else if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) {
                event.accepted = !event.isAutoRepeat && table.browser.deleteKeyPressed(event.key, event.modifiers)
            } else if (table.browser.moveKeyPressed(event.key, event.modifiers, 0)) {
                tableView.positionViewAtRow(table.browser.currentRow, TableView.Contain)
                event.accepted = true
            }
        }

        delegate: Rectangle {
            id: cell

            required property int row
            required property int column
            required property var file
            required property bool selected
            required property string kindText
            required property string sizeText
            required property string dateText

            implicitHeight: 30
            color: selected ? Qt.rgba(Theme.systemAccent.r, Theme.systemAccent.g, Theme.systemAccent.b, 0.18)
                            : row % 2 === 1 ? Theme.subtleFill : "transparent"

            // Name: the thumbnail and the name, dragged out as the file.
            Row {
                id: nameCell
                objectName: cell.column === 0 ? "nameCell:" + cell.row : ""
                visible: cell.column === 0
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                spacing: Theme.spacingNormal
                Thumbnail {
                    anchors.verticalCenter: parent.verticalCenter
                    file: nameCell.visible ? cell.file : null
                    size: 22
                    cornerRadius: 4
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: cell.width - 46
                    text: nameCell.visible ? cell.file.name : ""
                    textFormat: Text.PlainText
                    // A right-to-left name starts at the column's edge like any other.
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideMiddle
                    font: Theme.font("body")
                    color: Theme.ink
                }
                Drag.active: nameDrag.active
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.CopyAction
                Drag.mimeData: nameCell.visible && cell.file.valid ? { "text/uri-list": Views.uriList(cell.file.path) } : {}
            }
            Text {
                objectName: visible ? "cellText:" + cell.row + ":" + cell.column : ""
                visible: cell.column >= 1 && cell.column <= 3
                anchors.verticalCenter: parent.verticalCenter
                width: cell.width - 8
                text: cell.column === 1 ? cell.kindText : cell.column === 2 ? cell.sizeText
                                                          : cell.column === 3 ? cell.dateText : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
            SourceBadge {
                visible: cell.column === 4 && cell.file.sourceID.length > 0
                anchors.verticalCenter: parent.verticalCenter
                // A long source name stays inside its column.
                width: Math.min(implicitWidth, cell.width - 8)
                clip: true
                sourceID: visible ? cell.file.sourceID : ""
            }

            // The table's flicking must not take a drag that has begun.
            DragHandler {
                id: nameDrag
                enabled: cell.column === 0
                target: null
                grabPermissions: PointerHandler.CanTakeOverFromAnything
            }
            TapHandler {
                id: leftTap
                acceptedButtons: Qt.LeftButton
                onTapped: table.clickRow(cell.row, leftTap.point.modifiers)
                onDoubleTapped: table.openRow(cell.row)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: table.showMenu(cell.row)
            }
        }
    }
}
