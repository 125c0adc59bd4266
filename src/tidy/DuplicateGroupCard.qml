pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Tidy

// One group of identical files or similar photos: a checkbox that leaves the
// group out of the Trash, the bytes its copies take, and a tile per file.
Card {
    id: card

    required property DuplicatesScreenModel duplicates
    required property string groupID
    required property string title
    required property string reclaimableText
    required property bool skipped
    required property double keeperID
    required property var files
    // The file whose tile had the keys when it asked for a change: the change
    // makes the tiles again, and the keys go back to that file's new tile.
    property var keysOnFile: undefined

    function keepingTheKeys(tile, change) {
        keysOnFile = tile.activeFocus ? tile.entry.fileID : undefined
        change()
        keysOnFile = undefined
    }

    objectName: "duplicateGroup:" + groupID
    padding: 14
    opacity: skipped ? 0.55 : 1

    Column {
        width: parent.width
        spacing: Theme.spacingLoose

        Item {
            width: parent.width
            height: Math.max(include.implicitHeight, reclaimable.implicitHeight)

            TickBox {
                id: include
                objectName: "duplicateInclude:" + card.groupID
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                labelFont: Theme.font("headline")
                checked: !card.skipped
                onToggled: card.duplicates.setSkipped(card.groupID, !checked)
            }
            Text {
                id: reclaimable
                objectName: "duplicateGroupReclaimable:" + card.groupID
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.reclaimableText
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
        }

        // The tiles in a row that scrolls sideways. A mouse with a vertical
        // wheel only scrolls it too, and what lies out of view is counted at
        // each end, beneath the tiles, so no copy marked Trash goes unseen
        // and no count hides a picture.
        MouseArea {
            id: strip
            width: parent.width
            height: row.height + (row.overflows ? ends.height : 0)
            acceptedButtons: Qt.NoButton
            // A wheel turn moves the row by one tile; at the row's end the
            // wheel scrolls the page on.
            onWheel: (wheel) => {
                const delta = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y
                                                       : wheel.angleDelta.y / 120 * row.pitch
                wheel.accepted = delta !== 0 && row.scrollBy(-delta)
            }

            Flickable {
                id: row
                objectName: "duplicateRow:" + card.groupID

                readonly property real pitch: 132 + tiles.spacing
                readonly property int count: card.files.length
                readonly property bool overflows: contentWidth > width + 0.5
                // Tiles not wholly in view on either side.
                readonly property int hiddenBefore: contentX > 0.5 ? Math.min(count, Math.ceil((contentX - 0.5) / pitch)) : 0
                readonly property int hiddenAfter: overflows
                    ? Math.max(0, Math.min(count, count - Math.floor((contentX + width + 0.5 - 132) / pitch) - 1))
                    : 0

                // Moves the row by `dx` as far as it can; whether it moved.
                function scrollBy(dx) {
                    const x = Math.max(0, Math.min(contentWidth - width, contentX + dx))
                    if (Math.abs(x - contentX) < 0.5)
                        return false
                    contentX = x
                    return true
                }

                width: parent.width
                height: tiles.height + (overflows ? bar.height + Theme.spacingTight : 0)
                contentWidth: tiles.width
                contentHeight: tiles.height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.horizontal: ScrollBar {
                    id: bar
                    policy: row.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                Row {
                    id: tiles
                    spacing: Theme.spacingLoose

                    Repeater {
                        model: card.files
                        onItemAdded: (index, item) => {
                            if (card.keysOnFile !== undefined && item.entry.fileID === card.keysOnFile)
                                item.forceActiveFocus(Qt.TabFocusReason)
                        }

                        DuplicateTile {
                            id: tile
                            required property var modelData
                            entry: modelData
                            isKeeper: modelData.fileID === card.keeperID
                            skipped: card.skipped
                            rowMoving: row.moving
                            onChosen: card.keepingTheKeys(tile, () => card.duplicates.setKeeper(card.groupID, modelData.fileID))
                            onTickToggled: card.keepingTheKeys(tile, () => card.duplicates.setTicked(card.groupID, modelData.fileID,
                                                                                                   !modelData.ticked))
                            onPreviewed: card.duplicates.preview(card.groupID, modelData.fileID)
                            onMenuRequested: menu.openFor(Views.contextMenu([modelData.file],
                                                                            card.duplicates.groupFiles(card.groupID)))
                        }
                    }
                }
            }

            Item {
                id: ends
                objectName: "duplicateRowEnds:" + card.groupID
                y: row.height
                width: parent.width
                height: Math.max(before.implicitHeight, after.implicitHeight)
                visible: row.overflows

                GlassButton {
                    id: before
                    objectName: "duplicateHiddenBefore:" + card.groupID
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.hiddenBefore > 0
                    large: false
                    symbol: "chevron.left"
                    text: card.duplicates.hiddenTilesText(row.hiddenBefore)
                    help: "Show the copies before these"
                    onClicked: row.scrollBy(-(row.width - row.pitch))
                }
                Item {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: after.implicitWidth
                    height: after.implicitHeight

                    GlassButton {
                        id: after
                        objectName: "duplicateHiddenAfter:" + card.groupID
                        anchors.fill: parent
                        visible: row.hiddenAfter > 0
                        // The arrow after the count, pointing where they lie.
                        LayoutMirroring.enabled: true
                        LayoutMirroring.childrenInherit: true
                        large: false
                        symbol: "chevron.right"
                        text: card.duplicates.hiddenTilesText(row.hiddenAfter)
                        help: "Show the copies after these"
                        onClicked: row.scrollBy(row.width - row.pitch)
                    }
                }
            }
        }
    }

    FileContextMenu {
        id: menu
    }
}
