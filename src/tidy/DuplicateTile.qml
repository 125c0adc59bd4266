import QtQuick
import QtQuick.Controls
import Ondrel.Views

// One file of a duplicate group: its picture framed green with a "Keep"
// badge when it is the copy to keep, else marked "Trash", or "Looks alike"
// when it stays because it only looks like the one kept (a click on that
// badge ticks it for the Trash all the same, and back); its name, folder,
// date and other names. A click keeps it (a press that moved past the drag
// distance does not, even back to where it went down), a double click
// previews it. Tab reaches it too: Space or Return keeps it, Delete ticks
// one that only looks alike, and with the keys on it its picture wears the
// focus ring.
Item {
    id: tile

    // fileID, file, name, folder, date, names, help, badge, ticked, tickable.
    property var entry: ({})
    property bool isKeeper: false
    property bool skipped: false
    // The row is being dragged or flicks on: the tile moves under the pointer.
    property bool rowMoving: false

    signal chosen()
    // The badge of a tile that can be ticked by hand was clicked.
    signal tickToggled()
    signal previewed()
    signal menuRequested()

    objectName: "duplicateTile:" + entry.fileID
    width: 132
    height: column.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: (entry.name ?? "") + ", " + (entry.badge ?? (isKeeper ? "Keep" : "Trash"))
    Keys.onSpacePressed: (event) => { event.accepted = !event.isAutoRepeat; if (event.accepted) tile.chosen() }
    Keys.onReturnPressed: tile.chosen()
    Keys.onEnterPressed: tile.chosen()
    // The keys' way to the badge's click: Delete marks a photo that only
    // looks alike for the Trash, and again lets it stay.
    Keys.onDeletePressed: (event) => {
        event.accepted = tile.entry.tickable === true && !event.isAutoRepeat
        if (event.accepted)
            tile.tickToggled()
    }

    Column {
        id: column
        width: parent.width
        spacing: Theme.spacingCompact

        Rectangle {
            width: 132
            height: 132
            radius: Theme.radiusMedium
            color: tile.isKeeper ? Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.12) : Theme.subtleFill
            border.width: 2
            border.color: tile.isKeeper ? Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.7) : "transparent"

            // Inside the frame, within its green edge: the row clips what
            // stands out of the tiles.
            FocusRing {
                control: tile
                shapeRadius: parent.radius
                gap: -4
            }
            Thumbnail {
                anchors.centerIn: parent
                file: tile.entry.file
                size: 120
                cornerRadius: 10
            }
            Rectangle {
                id: badge
                objectName: "duplicateBadge:" + tile.entry.fileID
                property string text: tile.entry.badge ?? (tile.isKeeper ? "Keep" : "Trash")
                readonly property bool staying: !tile.isKeeper && tile.entry.ticked === false
                x: 8
                y: 8
                width: badgeText.implicitWidth + 14
                height: badgeText.implicitHeight + 6
                radius: height / 2
                color: tile.isKeeper ? Theme.green
                                     : staying ? Qt.rgba(Theme.gray.r, Theme.gray.g, Theme.gray.b, 0.9)
                                               : Qt.rgba(Theme.recording.r, Theme.recording.g, Theme.recording.b,
                                                         tile.skipped ? 0.4 : 0.85)

                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: parent.text
                    textFormat: Text.PlainText
                    font: Theme.font("caption2", Font.Bold)
                    color: Views.textOn(parent.color)
                }
            }
        }
        Text {
            width: parent.width
            text: tile.entry.name
            textFormat: Text.PlainText
            font: Theme.font("caption", Font.Medium)
            color: Theme.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: tile.entry.folder
            textFormat: Text.PlainText
            font: Theme.font("caption2")
            color: Theme.secondaryInk
            elide: Text.ElideLeft
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: tile.entry.date
            textFormat: Text.PlainText
            font: Theme.font("caption2")
            color: Theme.tertiaryInk
            elide: Text.ElideRight
        }
        // The file's other names, which go to the Trash with it.
        Text {
            objectName: "duplicateNames:" + tile.entry.fileID
            width: parent.width
            visible: text.length > 0
            text: tile.entry.names ?? ""
            textFormat: Text.PlainText
            font: Theme.font("caption2")
            color: Theme.secondaryInk
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
        }
    }

    MouseArea {
        id: mouse
        objectName: "duplicateTileArea:" + tile.entry.fileID
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        // Where the press went down, and whether it went past the drag
        // distance at any moment since: a press that moved on was a drag
        // along the row or the page, never a choice, wherever it ends.
        property point pressedAt
        property bool dragged: false
        // A press puts the help away until the pointer leaves the tile: a
        // drag moves the tile from under the help shown for it.
        property bool helpPutAway: false
        onPressed: (event) => {
            pressedAt = Qt.point(event.x, event.y)
            dragged = false
            helpPutAway = true
        }
        function movedOn(event) {
            return Math.max(Math.abs(event.x - pressedAt.x), Math.abs(event.y - pressedAt.y))
                   >= Qt.styleHints.startDragDistance
        }
        onPositionChanged: (event) => {
            if (pressed && !dragged && movedOn(event))
                dragged = true
        }
        onContainsMouseChanged: {
            if (!containsMouse && !pressed)
                helpPutAway = false
        }
        onClicked: (event) => {
            if (event.button === Qt.RightButton) {
                tile.menuRequested()
                return
            }
            // The first click of a double click keeps the file too.
            if (!dragged && !movedOn(event))
                tile.chosen()
        }
        onDoubleClicked: (event) => {
            if (event.button === Qt.LeftButton)
                tile.previewed()
        }
        HelpTip {
            shown: mouse.containsMouse && !mouse.helpPutAway && !tile.rowMoving
            delay: 600
            text: tile.entry.help ?? "Click to keep this copy"
        }
    }

    // Over the tile's own area, so that a click on the badge of a tile that
    // can be ticked by hand ticks it rather than keeps it.
    MouseArea {
        objectName: "duplicateBadgeArea:" + tile.entry.fileID
        x: badge.x - 4
        y: badge.y - 4
        width: badge.width + 8
        height: badge.height + 8
        visible: tile.entry.tickable === true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tickToggled()
    }
}
