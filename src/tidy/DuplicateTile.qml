import QtQuick
import QtQuick.Controls
import Ondrel.Views

// One file of a duplicate group: its picture framed green with a "Keep"
// badge when it is the copy to keep, else marked "Trash"; its name, folder
// and date. A click keeps it, a double click previews it.
Item {
    id: tile

    // fileID, file, name, folder, date.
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
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        onPressed: (event) => {
            // The first click of a double click keeps the file too.
            if (event.button === Qt.LeftButton)
                tile.chosen()
        }
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                tile.menuRequested()
        }
        onDoubleClicked: (event) => {
            if (event.button === Qt.LeftButton)
                tile.previewed()
        }
        ToolTip.visible: containsMouse
        ToolTip.delay: 600
        ToolTip.text: "Click to keep this copy"
    }
}
