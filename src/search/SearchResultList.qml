import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Search

// The results of a search as one list that takes the keys: Claude's best
// matches under their heading, then the other results. A click chooses a
// row and gives the list the keys; Up and Down choose the next row and bring
// it into sight; Space previews the chosen file in Quick Look, paging through
// every listed file; a double click opens it; the right button offers its
// file menu. The rows come from the search model; the list keeps only which
// result is chosen.
Flickable {
    id: results
    objectName: "resultList"

    readonly property var search: Search.model
    // The chosen result's file id; -1 for none. A click or the arrows change it.
    property real selectedID: -1

    // A click on a result: the list takes the keys and the file is selected.
    function activate(hit) {
        results.forceActiveFocus()
        select(hit)
    }

    function select(hit) {
        selectedID = hit.file.id
        Search.inspectItem(hit.file)
    }

    // The file menu of one result, with its section's files as the list Quick Look pages through.
    function showMenu(file, section) {
        resultMenu.openFor(Views.contextMenu([file], section.files()))
    }

    // Quick Look on the selected result; false when it is not listed.
    function previewSelection() {
        const hit = search.listedHit(selectedID)
        if (!hit)
            return false
        Search.previewItem(hit.file, search.listedFiles())
        return true
    }

    // The next (1) or previous (-1) result is chosen and scrolls into sight.
    function moveSelection(step) {
        const hit = search.listedHitAfter(selectedID, step)
        if (!hit)
            return
        select(hit)
        const rows = resultColumn.children
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].objectName === "result:" + hit.file.id) {
                Views.bringIntoSight(rows[i])
                break
            }
        }
    }

    contentHeight: resultColumn.implicitHeight + 28
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    activeFocusOnTab: true
    ScrollBar.vertical: ScrollBar {}

    // Over the list, not its scrolling content, and inside its clip:
    // the arrows, Space and the selection's row are the list's.
    FocusRing {
        parent: results
        anchors.margins: 2
        shapeRadius: Theme.radiusSmall
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier)
            event.accepted = results.previewSelection()
        else if (event.key === Qt.Key_Down) {
            results.moveSelection(1)
            event.accepted = true
        } else if (event.key === Qt.Key_Up) {
            results.moveSelection(-1)
            event.accepted = true
        }
    }

    // Quick Look paging on from the selected result takes the selection along.
    Connections {
        target: Search
        function onPreviewPaged(fromPath, toPath) {
            const left = results.search.listedHit(results.selectedID)
            const reached = results.search.listedHitAtPath(toPath)
            if (left && reached && left.file.path === fromPath)
                results.select(reached)
        }
    }

    FileContextMenu {
        id: resultMenu
        objectName: "resultMenu"
    }

    Column {
        id: resultColumn
        x: 28
        width: results.width - 56
        spacing: Theme.spacingRelaxed

        Row {
            objectName: "bestMatchesHeader"
            visible: results.search.ranked.count > 0
            topPadding: 4
            spacing: Theme.spacingNormal
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Best matches"
                font: Theme.font("headline")
                color: Theme.ink
            }
            AIBadge {
                anchors.verticalCenter: parent.verticalCenter
                text: "Ranked by Claude"
            }
        }
        Repeater {
            model: results.search.ranked
            onItemAdded: (index, item) => item.view = results
            Item {
                id: rankedItem
                required property var hit
                required property var file
                required property real fileID
                // The list, set when the row is made.
                property var view: null
                objectName: "result:" + fileID
                width: parent ? parent.width : 0
                height: rankedRow.implicitHeight
                FileResultRow {
                    id: rankedRow
                    width: rankedItem.width
                    height: rankedItem.height
                    hit: rankedItem.hit
                    isSelected: rankedItem.view !== null && rankedItem.view.selectedID === rankedItem.fileID
                }
                TapHandler {
                    onTapped: {
                        rankedItem.view.activate(rankedItem.hit)
                    }
                    onDoubleTapped: Views.open([rankedItem.file])
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: rankedItem.view.showMenu(rankedItem.file, rankedItem.view.search.ranked)
                }
            }
        }
        Text {
            objectName: "otherResultsHeader"
            visible: results.search.ranked.count > 0 && results.search.otherResults.count > 0
            topPadding: 18
            text: "Other results"
            font: Theme.font("headline")
            color: Theme.ink
        }
        Repeater {
            model: results.search.otherResults
            onItemAdded: (index, item) => item.view = results
            Item {
                id: otherItem
                required property var hit
                required property var file
                required property real fileID
                // The list, set when the row is made.
                property var view: null
                objectName: "result:" + fileID
                width: parent ? parent.width : 0
                height: otherRow.implicitHeight
                FileResultRow {
                    id: otherRow
                    width: otherItem.width
                    height: otherItem.height
                    hit: otherItem.hit
                    isSelected: otherItem.view !== null && otherItem.view.selectedID === otherItem.fileID
                }
                TapHandler {
                    onTapped: {
                        otherItem.view.activate(otherItem.hit)
                    }
                    onDoubleTapped: Views.open([otherItem.file])
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: otherItem.view.showMenu(otherItem.file, otherItem.view.search.otherResults)
                }
            }
        }
    }
}
