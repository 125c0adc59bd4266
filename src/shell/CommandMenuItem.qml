import QtQuick
import QtQuick.Controls

// A menu item that shows its command's shortcut at the trailing edge (the
// stock item draws none). The shortcut itself is bound by the window.
MenuItem {
    id: item

    property string shortcutText

    // A hidden item takes no room in its menu.
    height: visible ? implicitHeight : 0
    implicitWidth: Math.max(220, titleText.implicitWidth + shortcutLabel.implicitWidth + leftPadding + rightPadding + 40)

    contentItem: Item {
        implicitHeight: Math.max(titleText.implicitHeight, shortcutLabel.implicitHeight)

        Text {
            id: titleText
            anchors.left: parent.left
            anchors.right: shortcutLabel.left
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            textFormat: Text.PlainText
            font: item.font
            color: item.highlighted ? item.palette.highlightedText : item.palette.windowText
            opacity: item.enabled ? 1 : 0.45
            elide: Text.ElideRight
        }
        Text {
            id: shortcutLabel
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.shortcutText
            textFormat: Text.PlainText
            font: item.font
            color: item.highlighted ? item.palette.highlightedText : item.palette.windowText
            opacity: item.enabled ? 0.6 : 0.3
        }
    }
}
