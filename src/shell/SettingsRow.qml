import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// A label on the left and its value (text, or the items given) on the right.
RowLayout {
    id: row

    property string label
    property string value
    default property alias trailing: end.data

    Layout.fillWidth: true
    spacing: Theme.spacingLoose

    Label {
        text: row.label
        textFormat: Text.PlainText
        font: Theme.font("body")
        color: Theme.ink
    }
    Label {
        objectName: row.objectName.length > 0 ? row.objectName + ".value" : ""
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignRight
        text: row.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.font("body")
        color: Theme.secondaryInk
    }
    RowLayout {
        id: end
        spacing: Theme.spacingNormal
    }
}
