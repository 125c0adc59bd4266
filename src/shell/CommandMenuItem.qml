import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A menu item that shows its command's shortcut at the trailing edge (the
// stock item draws none). The shortcut itself is bound by the window.
MenuItem {
    id: item

    property string shortcutText

    // A hidden item takes no room in its menu.
    height: visible ? implicitHeight : 0
    implicitWidth: Math.max(220, implicitContentWidth + leftPadding + rightPadding + 16)

    contentItem: RowLayout {
        spacing: 24

        Text {
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            font: item.font
            color: item.highlighted ? item.palette.highlightedText : item.palette.windowText
            opacity: item.enabled ? 1 : 0.45
            elide: Text.ElideRight
        }
        Text {
            text: item.shortcutText
            textFormat: Text.PlainText
            font: item.font
            color: item.highlighted ? item.palette.highlightedText : item.palette.windowText
            opacity: item.enabled ? 0.6 : 0.3
        }
    }
}
