pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Home

// The most recent files in a row: a click previews one (paging through all
// of them), a double click opens it, the context menu acts on it, and
// dragging it offers the file. Tab reaches each: Space previews, Return opens.
Card {
    id: card
    objectName: "recentsCard"

    // Whether the screen shows any of the card. Out of sight (below the fold)
    // the files are not drawn and their pictures not made, so the strip
    // changing while the library grows costs nothing until it is scrolled to.
    property bool inSight: true

    padding: 0

    FileContextMenu {
        id: menu
    }

    Column {
        width: parent.width
        spacing: 0

        Item {
            width: parent.width
            height: header.height + 16
            SectionHeader {
                id: header
                x: 18
                y: 16
                width: parent.width - 36
                title: "Recent"
                LinkButton {
                    objectName: "recentsSeeAll"
                    text: "See all"
                    onClicked: Home.seeAllRecents()
                }
            }
        }

        Text {
            objectName: "recentsEmpty"
            visible: Home.recents.length === 0
            width: parent.width
            padding: 18
            text: Home.recentsEmptyText
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
            wrapMode: Text.Wrap
        }

        Flickable {
            id: strip
            objectName: "recentsStrip"
            visible: Home.recents.length > 0
            width: parent.width
            height: visible ? row.height : 0
            contentWidth: row.width
            contentHeight: row.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: row
                visible: card.inSight
                padding: 12
                spacing: Theme.spacingCompact
                Repeater {
                    model: Home.recents
                    Item {
                        id: item
                        required property var modelData
                        required property int index
                        objectName: "recent" + index
                        width: column.width + 12
                        height: column.height + 12
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: item.modelData.name
                        Keys.onSpacePressed: Home.previewRecent(item.index)
                        Keys.onReturnPressed: Home.openRecent(item.index)
                        Keys.onEnterPressed: Home.openRecent(item.index)

                        FocusRing {
                            control: item
                            anchors.margins: 0
                            shapeRadius: Theme.radiusMedium
                        }

                        Column {
                            id: column
                            x: 6
                            y: 6
                            spacing: Theme.spacingCompact
                            Thumbnail {
                                anchors.horizontalCenter: parent.horizontalCenter
                                file: item.modelData
                                size: 104
                                cornerRadius: 10
                                // Drawn as the strip brings it into sight, not all at the start.
                                held: !card.inSight
                                      || item.x + item.width < strip.contentX
                                      || item.x > strip.contentX + strip.width
                            }
                            Text {
                                width: 112
                                text: item.modelData.name
                                textFormat: Text.PlainText
                                font: Theme.font("caption")
                                color: Theme.ink
                                elide: Text.ElideMiddle
                                horizontalAlignment: Text.AlignHCenter
                            }
                            Text {
                                width: 112
                                objectName: "recentDate"
                                text: Home.recentDate(item.index)
                                textFormat: Text.PlainText
                                font: Theme.font("caption2")
                                color: Theme.secondaryInk
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignHCenter
                            }
                        }

                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            // A double click only opens: the single click waits to see whether a second follows.
                            onSingleTapped: previewSoon.restart()
                            onDoubleTapped: {
                                previewSoon.stop()
                                Home.openRecent(item.index)
                            }
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: menu.openFor(Views.contextMenu([item.modelData], Home.recents))
                        }
                        Timer {
                            id: previewSoon
                            interval: Home.doubleClickInterval
                            onTriggered: Home.previewRecent(item.index)
                        }
                        DragHandler {
                            id: drag
                            target: null
                        }
                        Drag.active: drag.active
                        Drag.dragType: Drag.Automatic
                        Drag.supportedActions: Qt.CopyAction
                        Drag.mimeData: ({ "text/uri-list": Views.uriList(item.modelData.path) })
                    }
                }
            }
        }
    }
}
