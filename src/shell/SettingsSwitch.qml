import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// A switch row of a settings form: its label on the left, the switch on the right.
RowLayout {
    id: row

    property string label
    property bool checked
    readonly property Item toggle: control
    signal toggled(bool on)

    Layout.fillWidth: true
    spacing: Theme.spacingLoose

    Label {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        verticalAlignment: Text.AlignVCenter
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("body")
        color: row.enabled ? Theme.ink : Theme.tertiaryInk
    }
    Switch {
        id: control
        Layout.alignment: Qt.AlignVCenter
        objectName: row.objectName.length > 0 ? row.objectName + ".switch" : ""
        checked: row.checked
        onToggled: row.toggled(checked)
        Accessible.name: row.label

        // A capsule that reads as off in either appearance: an outlined
        // track with a knob in the secondary ink, filled with the accent when on.
        indicator: Rectangle {
            objectName: control.objectName.length > 0 ? control.objectName + ".track" : ""
            x: control.leftPadding
            y: control.topPadding + (control.availableHeight - height) / 2
            implicitWidth: 38
            implicitHeight: 22
            radius: height / 2
            opacity: control.enabled ? 1 : 0.45
            color: control.checked ? Theme.systemAccent : "transparent"
            border.width: control.checked ? 0 : 1.5
            border.color: Theme.secondaryInk

            Rectangle {
                objectName: control.objectName.length > 0 ? control.objectName + ".knob" : ""
                readonly property real inset: 4
                width: parent.height - 2 * inset
                height: width
                radius: width / 2
                y: inset
                x: control.checked ? parent.width - width - inset : inset
                color: control.checked ? Views.textOn(Theme.systemAccent) : Theme.secondaryInk
                Behavior on x {
                    NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
                }
            }
            FocusRing {
                control: row.toggle
                shapeRadius: parent.radius
            }
        }
    }
}
