import QtQuick
import QtQuick.Controls
import Ondrel.Views

// A button drawn as a link: accent text, underlined while hovered.
AbstractButton {
    id: link

    hoverEnabled: true
    padding: 0
    Accessible.name: text

    contentItem: Text {
        text: link.text
        textFormat: Text.PlainText
        font.family: Theme.font("callout").family
        font.pixelSize: Theme.font("callout").pixelSize
        color: Theme.accentInk
        font.underline: link.hovered || link.down
    }
    background: Item {
        FocusRing {
            control: link
            anchors.margins: -3
            shapeRadius: 4
        }
    }
}
