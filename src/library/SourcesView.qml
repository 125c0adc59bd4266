pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Library

// The Downloaded From screen: a tile per download source, or, once one is
// chosen, that source's files newest first under a header with a way back.
Item {
    id: screen

    readonly property string source: Library.selectedSource
    readonly property SourceFilesModel files: Library.sourceFiles
    // The listing follows the chosen source and every change of the index.
    readonly property string listKey: source.length > 0 ? source + "-" + Library.revision : ""

    onListKeyChanged: {
        if (listKey.length > 0)
            Library.loadSourceFiles()
    }
    Component.onCompleted: {
        if (listKey.length > 0)
            Library.loadSourceFiles()
    }

    Flickable {
        id: overview
        objectName: "sourcesOverview"
        anchors.fill: parent
        visible: screen.source.length === 0
        clip: true
        contentWidth: width
        contentHeight: overviewColumn.implicitHeight + 56
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: overviewColumn
            x: Theme.pageMargin
            y: Theme.contentMargin
            width: overview.width - 56
            spacing: 20

            PageHeader {
                objectName: "sourcesHeader"
                width: parent.width
                title: "Downloaded From"
                // True with and without downloads: only a browser that records
                // a download's address tells where it came from.
                subtitle: "Downloads grouped by the site they came from, when your browser recorded it."
            }

            EmptyStateView {
                objectName: "sourcesEmpty"
                width: parent.width
                height: 320
                visible: Library.sourceTiles.length === 0
                symbol: "arrow.down.circle"
                title: "No download history yet"
                message: "Files saved by Firefox, Chrome and other browsers that record a download's address will be grouped here by where they came from."
            }

            Flow {
                id: tiles
                readonly property int columns: Math.max(1, Math.floor((width + 14) / (200 + 14)))
                readonly property real tileWidth: (width + 14) / columns - 14
                width: parent.width
                spacing: Theme.spacingWide
                visible: Library.sourceTiles.length > 0

                Repeater {
                    model: Library.sourceTiles
                    SourceTile {
                        required property var modelData
                        objectName: "sourceTile:" + modelData.sourceID
                        width: tiles.tileWidth
                        sourceID: modelData.sourceID
                        title: modelData.title
                        countLine: modelData.countLine
                        onClicked: Library.selectedSource = modelData.sourceID
                    }
                }
            }
        }
    }

    Item {
        id: listFace
        objectName: "sourceFiles"
        anchors.fill: parent
        visible: screen.source.length > 0

        Row {
            id: listHeader
            x: 28
            y: 20
            spacing: Theme.spacingWide

            ToolbarButton {
                objectName: "sourcesBack"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: Library.selectedSource = ""
                symbol: "chevron.left"
                symbolSize: 18
                tint: Theme.ink
                help: "Back"
            }
            SourceIcon {
                anchors.verticalCenter: parent.verticalCenter
                sourceID: screen.source
                size: 40
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingHairline
                Text {
                    objectName: "sourceTitle"
                    text: Library.sourceTitle(screen.source)
                    textFormat: Text.PlainText
                    font: Theme.pageTitleFont
                    color: Theme.ink
                }
                Text {
                    objectName: "sourceCountLine"
                    text: screen.files.countLine
                    textFormat: Text.PlainText
                    font: Theme.font("callout")
                    color: Theme.secondaryInk
                }
            }
        }

        ListView {
            id: fileList
            objectName: "sourceFileList"

            // Shows the row the keys chose.
            function reveal(row) {
                if (row < 0)
                    return
                positionViewAtIndex(row, ListView.Contain)
                // With room for the ring below it, as Tab leaves a control.
                const item = itemAtIndex(row)
                if (item)
                    Views.bringIntoSight(item)
            }

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: listHeader.bottom
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            leftMargin: Theme.pageMargin
            rightMargin: Theme.pageMargin
            bottomMargin: Theme.pageMargin
            spacing: Theme.spacingNormal
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            model: screen.files
            ScrollBar.vertical: ScrollBar {}
            // The files take the keys: Up and Down choose, Space previews, Return opens.
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
                    return
                if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                    fileList.reveal(Library.stepSourceFile(event.key === Qt.Key_Down ? 1 : -1))
                    event.accepted = true
                } else if (event.key === Qt.Key_Space) {
                    event.accepted = Library.previewSourceFile()
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    const file = Library.highlightedSourceFile()
                    event.accepted = !!file
                    if (file)
                        Views.open([file])
                }
            }

            // Over the list, not its scrolling content, and inside its clip.
            FocusRing {
                parent: fileList
                anchors.margins: 2
                shapeRadius: Theme.radiusSmall
            }

            FileContextMenu {
                id: menu
            }

            delegate: FileResultRow {
                id: resultRow
                required property int index
                required hit
                required property bool selected
                width: fileList.width - 56
                isSelected: selected

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        fileList.forceActiveFocus()
                        if (mouse.button === Qt.RightButton)
                            menu.openFor(Views.contextMenu([resultRow.hit.file], screen.files.allFiles()))
                        else
                            Library.selectSourceFile(resultRow.index)
                    }
                    onDoubleClicked: Views.open([resultRow.hit.file])
                }
            }
        }
    }
}
