import QtQuick

// A section's title with an optional subtitle and content at the trailing
// end, aligned on the title's first baseline.
Item {
    id: header

    property string title
    property string subtitle
    property bool hasSubtitle: subtitle.length > 0
    default property alias trailing: trailingHolder.data

    implicitHeight: Math.max(column.implicitHeight, trailingHolder.y + trailingHolder.childrenRect.height)
    implicitWidth: column.implicitWidth + 8 + trailingHolder.childrenRect.width

    Column {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.min(implicitWidth, header.width - trailingHolder.width - 8)
        spacing: 2

        Text {
            id: titleText
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            font: Theme.sectionFont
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
        // The trailing content's first baseline (its own, when it has one)
        // on the title's.
        y: Math.max(0, titleText.baselineOffset - (children.length > 0 && children[0].baselineOffset > 0
                                                    ? children[0].baselineOffset : childrenRect.height))
        width: childrenRect.width
        height: childrenRect.height
    }
}
