import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// A choice of Claude model: the title over its detail, and a menu of the
// model table, with the stored id as one more row when the table lacks it.
RowLayout {
    id: picker

    property string title
    property string detail
    // The bound model id.
    property string selection
    // The menu's rows, maps with "id" and "text" (ClaudeSettingsModel.pickerRows).
    property var rows: []
    signal chosen(string id)

    Layout.fillWidth: true
    spacing: Theme.spacingLoose

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingHairline
        Label {
            Layout.fillWidth: true
            text: picker.title
            textFormat: Text.PlainText
            font: Theme.font("body")
            color: Theme.ink
        }
        Label {
            Layout.fillWidth: true
            text: picker.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("caption")
            color: Theme.secondaryInk
        }
    }
    MenuPicker {
        id: menu
        objectName: picker.objectName.length > 0 ? picker.objectName + ".menu" : ""
        Layout.preferredWidth: 290
        model: picker.rows
        textRole: "text"
        valueRole: "id"
        currentIndex: {
            for (let i = 0; i < picker.rows.length; ++i)
                if (picker.rows[i].id === picker.selection)
                    return i
            return -1
        }
        onActivated: index => picker.chosen(picker.rows[index].id)
        Accessible.name: picker.title
    }
}
