import QtQuick
import QtQuick.Controls
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// The sidebar: its model's rows (every destination of the application in
// sections, each its title, symbol and, for a file kind, its count; the
// recording dot on the Notes row; the pinned folders last) over the indexing
// footer fixed below the list. Up and Down move through the rows while the
// sidebar has the keyboard.
FocusScope {
    id: sidebar

    function move(step) {
        App.selectionID = App.sidebar.step(App.selectionID, step)
    }

    // In a short window the row chosen may lie under the footer, however it
    // was chosen (the arrows, a shortcut, a menu, a card on Home): the list
    // follows it.
    function reveal() {
        for (let i = 0; i < rows.count; ++i) {
            const entry = rows.itemAt(i)
            if (entry && entry.itemID === App.selectionID) {
                Views.bringIntoSight(entry)
                break
            }
        }
    }
    Connections {
        target: App
        function onSelectionChanged() { sidebar.reveal() }
    }

    implicitWidth: 236
    activeFocusOnTab: true
    Keys.onUpPressed: move(-1)
    Keys.onDownPressed: move(1)

    // The sidebar's own tone: the window's background under a faint wash,
    // mixed here so that each frame fills the column once, without blending.
    Rectangle {
        anchors.fill: parent
        color: Qt.tint(Theme.background, Theme.subtleFill)
    }

    Flickable {
        id: list
        objectName: "sidebarList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        anchors.bottomMargin: 6
        clip: true
        contentHeight: column.height + 16
        boundsBehavior: Flickable.StopAtBounds
        // In a short window the rows run on under the footer: the bar shows
        // that they go on, and stays while they do. A list the window has not
        // given its height yet holds nothing back: a bar shown for it would
        // narrow the rows for that moment and then fade out, a frame at a
        // time, after the window's first.
        readonly property bool overflows: height > 0 && contentHeight > height
        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            objectName: "sidebarScrollBar"
            policy: list.overflows ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: column
            x: 10
            y: 10
            width: list.width - 20 - (list.overflows ? scrollBar.width : 0)
            spacing: Theme.spacingHairline

            Repeater {
                id: rows
                model: App.sidebar

                Column {
                    id: entry
                    required property string itemID
                    required property string title
                    required property string symbol
                    required property color lightTint
                    required property color darkTint
                    required property string header
                    required property string badge
                    required property string folderPath
                    required property bool showsRecording
                    width: parent ? parent.width : 0
                    spacing: Theme.spacingHairline

                    Text {
                        objectName: "sidebarHeader:" + entry.header
                        visible: entry.header.length > 0
                        width: parent.width
                        leftPadding: 8
                        topPadding: 14
                        bottomPadding: 4
                        text: entry.header
                        textFormat: Text.PlainText
                        font: Theme.font("caption", Font.DemiBold)
                        color: Theme.secondaryInk
                    }

                    SidebarRow {
                        width: parent.width
                        itemID: entry.itemID
                        title: entry.title
                        symbol: entry.symbol
                        tint: Theme.dark ? entry.darkTint : entry.lightTint
                        badgeText: entry.badge
                        folderPath: entry.folderPath
                        showsRecording: entry.showsRecording
                        // qmllint disable unqualified
                        keyFocus: sidebar.activeFocus
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }

    IndexingFooter {
        id: footer
        objectName: "indexingFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
