import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A checkbox: a rounded square, filled with the accent and ticked while
// checked, with an optional label beside it.
CheckBox {
    id: box

    property font labelFont: Theme.font("body")

    padding: 0
    spacing: Theme.spacingNormal
    indicator: Rectangle {
        x: box.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: box.checked ? Theme.systemAccent : Theme.surface
        border.width: box.checked ? 0 : 1
        border.color: Theme.tertiaryInk
        SymbolImage {
            anchors.centerIn: parent
            visible: box.checked
            name: "checkmark"
            tint: Views.textOn(Theme.systemAccent)
            symbolSize: 11
        }
        FocusRing {
            control: box
            shapeRadius: parent.radius
        }
    }
    contentItem: Text {
        leftPadding: box.text.length > 0 ? box.indicator.width + box.spacing : box.indicator.width
        text: box.text
        textFormat: Text.PlainText
        font: box.labelFont
        color: Theme.ink
        verticalAlignment: Text.AlignVCenter
    }
}
