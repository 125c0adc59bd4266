import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// A switch row of a settings form: its label on the left, the switch on the right.
RowLayout {
    id: row

    property string label
    property bool checked
    signal toggled(bool on)

    Layout.fillWidth: true
    spacing: 12

    Label {
        Layout.fillWidth: true
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("body")
        color: row.enabled ? Theme.ink : Theme.tertiaryInk
    }
    Switch {
        objectName: row.objectName.length > 0 ? row.objectName + ".switch" : ""
        checked: row.checked
        onToggled: row.toggled(checked)
        Accessible.name: row.label
    }
}
