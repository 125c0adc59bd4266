import QtQuick
import Ondrel.Views

// One search result: the thumbnail, the name with its download source,
// Claude's reason, the matched snippet and the line of folder, size and date,
// on a rounded plate that shows selection. The screen sets `isSelected` and
// handles clicks and the menu; dragging the row offers the file itself.
Item {
    id: row

    // A FileHitItem.
    property var hit: null
    property bool isSelected: false

    readonly property var file: hit ? hit.file : null
    readonly property color accent: Theme.systemAccent

    implicitWidth: 480
    implicitHeight: Math.max(52, details.implicitHeight) + 24

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusCard
        color: row.isSelected ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.12) : Theme.surface
        border.width: 1
        border.color: row.isSelected ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.6) : Theme.border
    }

    Thumbnail {
        id: thumbnail
        x: 12
        y: 12
        file: row.file
        size: 52
        cornerRadius: 8
    }

    Column {
        id: details
        x: thumbnail.x + 52 + 14
        y: 12
        width: Math.max(0, row.width - x - 12)
        spacing: Theme.spacingTight

        Item {
            width: parent.width
            height: Math.max(nameText.implicitHeight, badge.visible ? badge.implicitHeight : 0)

            Text {
                id: nameText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.implicitWidth + 8 : 0))
                text: row.file ? row.file.name : ""
                textFormat: Text.PlainText
                font: Theme.font("body", Font.DemiBold)
                color: Theme.ink
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            SourceBadge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                x: nameText.width + 8
                visible: row.file !== null && row.file.sourceID.length > 0
                sourceID: row.file ? row.file.sourceID : ""
            }
        }
        TightLabel {
            width: parent.width
            visible: row.hit !== null && row.hit.hasReason
            symbol: "sparkle"
            text: row.hit ? row.hit.reason : ""
            font: Theme.font("callout")
            color: Theme.accentInk
        }
        Text {
            width: parent.width
            visible: row.hit !== null && row.hit.hasSnippet
            // Built and escaped in C++: the snippet is the file's own text.
            text: row.hit ? Views.snippetText(row.hit.snippet, Theme.ink) : ""
            textFormat: Text.StyledText
            font: Theme.font("callout")
            color: Theme.secondaryInk
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: row.file ? row.file.subtitle : ""
            textFormat: Text.PlainText
            font: Theme.font("caption")
            color: Theme.tertiaryInk
            maximumLineCount: 1
            elide: Text.ElideMiddle
        }
    }

    HoverHandler {
        id: hover
    }
    DragHandler {
        id: drag
        target: null
    }
    Drag.active: drag.active
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: row.file ? { "text/uri-list": Views.uriList(row.file.path) } : {}
}
