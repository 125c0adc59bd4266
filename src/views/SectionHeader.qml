import QtQuick
import Ondrel.Views

// A section's title with an optional subtitle and content at the trailing
// end, aligned on the title's first baseline.
Item {
    id: header

    property string title
    property string subtitle
    property bool hasSubtitle: subtitle.length > 0
    default property alias trailing: trailingHolder.data

    readonly property real trailingSpace: trailingHolder.width > 0 ? trailingHolder.width + 8 : 0
    // The trailing content's own first baseline, or its bottom edge.
    readonly property real trailingBaseline: trailingHolder.children.length > 0
                                             && trailingHolder.children[0].baselineOffset > 0
                                             ? trailingHolder.children[0].baselineOffset : trailingHolder.height

    implicitWidth: Math.max(titleText.implicitWidth, hasSubtitle ? subtitleText.implicitWidth : 0) + trailingSpace
    implicitHeight: Math.max(column.height, trailingHolder.y + trailingHolder.height)

    Column {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.max(0, header.width - header.trailingSpace)
        spacing: Theme.spacingHairline

        Text {
            id: titleText
            width: column.width
            text: header.title
            textFormat: Text.PlainText
            font: Theme.sectionFont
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
        y: Math.max(0, titleText.baselineOffset - header.trailingBaseline)
        width: childrenRect.width
        height: childrenRect.height
    }
}
