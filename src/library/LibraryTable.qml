pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Library

// The loaded files as a table of name, kind, size, modification date and
// download source, in the Sort menu's order. Clicks, Control- and
// Shift-clicks and the arrow keys select; a double click opens the rows'
// files; Space previews. Rows are reused as they scroll.
ListView {
    id: table

    required property LibraryBrowserModel browser

    readonly property real kindWidth: 80
    readonly property real sizeWidth: 80
    readonly property real modifiedWidth: 150
    readonly property real fromWidth: 120
    readonly property real nameWidth: Math.max(220, width - 56 - kindWidth - sizeWidth - modifiedWidth - fromWidth)
    property int currentRow: -1

    function moveTo(row) {
        if (row < 0 || row >= table.count)
            return
        table.currentRow = row
        table.browser.click(row, 0)
        table.positionViewAtIndex(row, ListView.Contain)
    }

    function openRow(row) {
        const items = table.browser.openItems(row)
        for (let i = 0; i < items.length; ++i)
            Qt.openUrlExternally(items[i].url)
    }

    objectName: "libraryTable"
    clip: true
    focus: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 28
    ScrollBar.vertical: ScrollBar {}

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space) {
            event.accepted = table.browser.previewSelected()
        } else if (event.key === Qt.Key_Down) {
            table.moveTo(table.currentRow + 1)
            event.accepted = true
        } else if (event.key === Qt.Key_Up) {
            table.moveTo(Math.max(0, table.currentRow - 1))
            event.accepted = true
        }
    }

    FileContextMenu {
        id: menu
    }

    Rectangle {
        id: columnHeader
        parent: table
        z: 2
        width: table.width
        height: 28
        color: Theme.background

        Row {
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: [{ title: "Name", width: table.nameWidth }, { title: "Kind", width: table.kindWidth },
                        { title: "Size", width: table.sizeWidth }, { title: "Modified", width: table.modifiedWidth },
                        { title: "From", width: table.fromWidth }]
                Text {
                    required property var modelData
                    width: modelData.width
                    text: modelData.title
                    textFormat: Text.PlainText
                    font: Theme.font("caption", Font.DemiBold)
                    color: Theme.secondaryInk
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
    }

    delegate: Rectangle {
        id: row

        required property int index
        required property var file
        required property bool selected
        required property string kindText
        required property string sizeText
        required property string modifiedText

        width: table.width
        height: 30
        color: selected ? Qt.rgba(Theme.systemAccent.r, Theme.systemAccent.g, Theme.systemAccent.b, 0.18)
                        : index % 2 === 1 ? Theme.subtleFill : "transparent"

        Row {
            x: 20
            anchors.verticalCenter: parent.verticalCenter

            Row {
                width: table.nameWidth
                spacing: 8
                Thumbnail {
                    anchors.verticalCenter: parent.verticalCenter
                    file: row.file
                    size: 22
                    cornerRadius: 4
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: table.nameWidth - 38
                    text: row.file.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font: Theme.font("body")
                    color: Theme.ink
                }
            }
            Text {
                width: table.kindWidth
                text: row.kindText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
            Text {
                width: table.sizeWidth
                text: row.sizeText
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
            Text {
                width: table.modifiedWidth
                text: row.modifiedText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
            Item {
                width: table.fromWidth
                height: 20
                SourceBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.file.sourceID.length > 0
                    sourceID: row.file.sourceID
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton) {
                    menu.openFor(Views.contextMenu(table.browser.menuItems(row.index), table.browser.allItems()))
                    return
                }
                table.forceActiveFocus()
                table.currentRow = row.index
                table.browser.click(row.index, mouse.modifiers)
            }
            onDoubleClicked: (mouse) => {
                if (mouse.button === Qt.LeftButton)
                    table.openRow(row.index)
            }
        }
    }
}
