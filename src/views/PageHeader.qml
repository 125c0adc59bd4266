import QtQuick
import Ondrel.Views

// A screen's title with an optional subtitle and content at the trailing end,
// their bottom edges aligned. The title sits at the header's top whatever
// stands beside it, so that titles line up from screen to screen.
Item {
    id: header

    property string title
    property string subtitle
    property bool hasSubtitle: subtitle.length > 0
    default property alias trailing: trailingHolder.data

    readonly property real trailingSpace: trailingHolder.width > 0 ? trailingHolder.width + 8 : 0

    implicitWidth: Math.max(titleText.implicitWidth, hasSubtitle ? subtitleText.implicitWidth : 0) + trailingSpace
    implicitHeight: Math.max(column.height, trailingHolder.height)

    Column {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.max(0, header.width - header.trailingSpace)
        spacing: Theme.spacingTight

        Text {
            id: titleText
            objectName: "pageTitle"
            width: column.width
            text: header.title
            textFormat: Text.PlainText
            font: Theme.pageTitleFont
            color: Theme.ink
            elide: Text.ElideRight
        }
        Text {
            id: subtitleText
            width: column.width
            visible: header.hasSubtitle
            text: header.subtitle
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: trailingHolder
        anchors.right: parent.right
        y: Math.max(0, column.height - height)
        width: childrenRect.width
        height: childrenRect.height
    }
}
