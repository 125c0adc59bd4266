import QtQuick

// A screen's title with an optional subtitle and content at the trailing end,
// their bottom edges aligned.
Item {
    id: header

    property string title
    property string subtitle
    property bool hasSubtitle: subtitle.length > 0
    default property alias trailing: trailingHolder.data

    implicitHeight: Math.max(column.implicitHeight, trailingHolder.childrenRect.height)
    implicitWidth: column.implicitWidth + 8 + trailingHolder.childrenRect.width

    Column {
        id: column
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: Math.min(implicitWidth, header.width - trailingHolder.width - 8)
        spacing: 4

        Text {
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            font: Theme.pageTitleFont
            color: Theme.ink
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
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
        anchors.bottom: parent.bottom
        width: childrenRect.width
        height: childrenRect.height
    }
}
