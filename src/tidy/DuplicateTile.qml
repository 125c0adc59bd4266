import QtQuick
import QtQuick.Controls
import Ondrel.Views

// One file of a duplicate group: its picture framed green with a "Keep"
// badge when it is the copy to keep, else marked "Trash"; its name, folder,
// date and other names. A click keeps it (a drag across it does not), a
// double click previews it.
Item {
    id: tile

    // fileID, file, name, folder, date, names, help.
    property var entry: ({})
    property bool isKeeper: false
    property bool skipped: false

    signal chosen()
    signal previewed()
    signal menuRequested()

    objectName: "duplicateTile:" + entry.fileID
    width: 132
    height: column.implicitHeight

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

            Thumbnail {
                anchors.centerIn: parent
                file: tile.entry.file
                size: 120
                cornerRadius: 10
            }
            Rectangle {
                objectName: "duplicateBadge:" + tile.entry.fileID
                property string text: tile.isKeeper ? "Keep" : "Trash"
                x: 8
                y: 8
                width: badgeText.implicitWidth + 14
                height: badgeText.implicitHeight + 6
                radius: height / 2
                color: tile.isKeeper ? Theme.green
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
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        // Where the press went down: a press that moved on before its
        // release was a drag along the row, never a choice.
        property point pressedAt
        onPressed: (event) => pressedAt = Qt.point(event.x, event.y)
        onClicked: (event) => {
            if (event.button === Qt.RightButton) {
                tile.menuRequested()
                return
            }
            // The first click of a double click keeps the file too.
            const moved = Math.max(Math.abs(event.x - pressedAt.x), Math.abs(event.y - pressedAt.y))
            if (moved < Qt.styleHints.startDragDistance)
                tile.chosen()
        }
        onDoubleClicked: (event) => {
            if (event.button === Qt.LeftButton)
                tile.previewed()
        }
        ToolTip.visible: containsMouse
        ToolTip.delay: 600
        ToolTip.text: tile.entry.help ?? "Click to keep this copy"
    }
}
