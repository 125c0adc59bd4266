import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// One section of a settings form in the grouped style: an optional header,
// its rows on a rounded panel, and an optional footer in the secondary colour.
ColumnLayout {
    id: section

    property string header
    property string footer
    default property alias rows: body.data
    // Items below the footer text (a link).
    property alias footerItems: footerColumn.data

    Layout.fillWidth: true
    spacing: Theme.spacingCompact

    Label {
        visible: section.header.length > 0
        Layout.leftMargin: 4
        text: section.header
        textFormat: Text.PlainText
        font: Theme.font("headline", Font.DemiBold)
        color: Theme.ink
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 24
        radius: 10
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: body
            x: 14
            y: 12
            width: parent.width - 28
            spacing: Theme.spacingRelaxed
        }
    }

    ColumnLayout {
        id: footerColumn
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        spacing: Theme.spacingCompact
        visible: section.footer.length > 0 || children.length > 1

        Label {
            Layout.fillWidth: true
            visible: section.footer.length > 0
            text: section.footer
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("callout")
            color: Theme.secondaryInk
        }
    }
}
