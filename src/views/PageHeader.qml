import QtQuick
import Ondrel.Views

// A screen's title with an optional subtitle and content at the trailing end,
// their bottom edges aligned. The title sits at the header's top whatever
// stands beside it, so that titles line up from screen to screen. Where the
// trailing content would leave the title too little room (a small window with
// the inspector open), it goes under the title instead of cutting it short.
Item {
    id: header

    property string title
    property string subtitle
    property bool hasSubtitle: subtitle.length > 0
    default property alias trailing: trailingHolder.data

    readonly property real trailingSpace: trailingHolder.width > 0 ? trailingHolder.width + 8 : 0
    // A long title alone never moves the trailing content: it is cut as before.
    readonly property real titleWanted: Math.min(Math.max(titleText.implicitWidth,
                                                          hasSubtitle ? subtitleText.implicitWidth : 0), 360)
    readonly property bool stacked: trailingSpace > 0 && width - trailingSpace < titleWanted

    implicitWidth: Math.max(titleText.implicitWidth, hasSubtitle ? subtitleText.implicitWidth : 0) + trailingSpace
    implicitHeight: stacked ? column.height + Theme.spacingNormal + trailingHolder.height
                            : Math.max(column.height, trailingHolder.height)

    Column {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.max(0, header.width - (header.stacked ? 0 : header.trailingSpace))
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
        objectName: "pageHeaderTrailing"
        anchors.right: parent.right
        y: header.stacked ? column.height + Theme.spacingNormal : Math.max(0, column.height - height)
        width: childrenRect.width
        height: childrenRect.height
    }
}
