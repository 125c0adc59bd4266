import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The sidebar: every destination of the application in sections, each row
// its title, symbol and, for a file kind, its count; the recording dot on the
// Notes row; the pinned folders last; the indexing footer fixed below the
// list. Choosing a row selects its destination; Up and Down move through
// the rows while the sidebar has the keyboard.
FocusScope {
    id: sidebar

    // Read for the Notes row's recording dot.
    property QtObject recorder: App.recorder

    readonly property var kinds: ["image", "video", "audio", "document", "archive", "app"]
    readonly property var pinnedIDs: App.settings.pinnedFolders.map(path => "folder:" + path)
    readonly property var sections: {
        const list = [
            { header: "", ids: ["home", "search", "ask"] },
            { header: "Library", ids: ["recents"].concat(kinds.map(kind => "kind:" + kind)) },
            { header: "Smart Folders", ids: ["largeFiles", "screenshots", "sources"] },
            { header: "Tidy Up", ids: ["duplicates", "cleanup"] },
            { header: "Notes", ids: ["meetings"] }
        ]
        if (pinnedIDs.length > 0)
            list.push({ header: "Pinned", ids: pinnedIDs })
        return list
    }
    readonly property var rowIDs: sections.reduce((all, section) => all.concat(section.ids), [])

    function move(step) {
        const at = rowIDs.indexOf(App.selectionID)
        const next = at < 0 ? (step > 0 ? 0 : rowIDs.length - 1)
                            : Math.max(0, Math.min(rowIDs.length - 1, at + step))
        App.selectionID = rowIDs[next]
    }

    implicitWidth: 236
    activeFocusOnTab: true
    Keys.onUpPressed: move(-1)
    Keys.onDownPressed: move(1)

    // The sidebar's own tone: the window's background under a faint wash.
    Rectangle {
        anchors.fill: parent
        color: Theme.background
        Rectangle {
            anchors.fill: parent
            color: Theme.subtleFill
        }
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
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            x: 10
            y: 10
            width: list.width - 20
            spacing: 2

            Repeater {
                model: sidebar.sections

                Column {
                    id: section
                    required property var modelData
                    width: column.width
                    spacing: 2

                    Text {
                        objectName: "sidebarHeader:" + section.modelData.header
                        visible: section.modelData.header.length > 0
                        width: parent.width
                        leftPadding: 8
                        topPadding: 14
                        bottomPadding: 4
                        text: section.modelData.header
                        textFormat: Text.PlainText
                        font: Theme.font("caption", Font.DemiBold)
                        color: Theme.secondaryInk
                    }

                    Repeater {
                        model: section.modelData.ids

                        SidebarRow {
                            required property string modelData
                            width: section.width
                            itemID: modelData
                            badgeCount: modelData.startsWith("kind:") ? (App.library.kindCounts[modelData.slice(5)] || 0) : 0
                            recording: modelData === "meetings" && !!sidebar.recorder && sidebar.recorder.isRecording
                            pinned: modelData.startsWith("folder:")
                            onChosen: {
                                App.selectionID = itemID
                                sidebar.forceActiveFocus()
                            }
                            onMenuRequested: {
                                folderMenu.path = folderPath
                                folderMenu.popup()
                            }
                        }
                    }
                }
            }
        }
    }

    // The context menu of a pinned folder's row.
    Menu {
        id: folderMenu
        objectName: "folderMenu"

        property string path

        MenuItem {
            text: "Show in Files"
            onTriggered: Commands.revealFolder(folderMenu.path)
        }
        MenuItem {
            text: "Unpin"
            onTriggered: Commands.unpinFolder(folderMenu.path)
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
