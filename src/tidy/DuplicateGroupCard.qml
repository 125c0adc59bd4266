pragma ComponentBehavior: Bound
import QtQuick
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
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.reclaimableText
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
        }

        Flickable {
            width: parent.width
            height: tiles.height
            contentWidth: tiles.width
            contentHeight: tiles.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: tiles
                spacing: Theme.spacingLoose

                Repeater {
                    model: card.files

                    DuplicateTile {
                        required property var modelData
                        entry: modelData
                        isKeeper: modelData.fileID === card.keeperID
                        skipped: card.skipped
                        onChosen: card.duplicates.setKeeper(card.groupID, modelData.fileID)
                        onPreviewed: card.duplicates.preview(card.groupID, modelData.fileID)
                        onMenuRequested: menu.openFor(Views.contextMenu([modelData.file],
                                                                        card.duplicates.groupFiles(card.groupID)))
                    }
                }
            }
        }
    }

    FileContextMenu {
        id: menu
    }
}
