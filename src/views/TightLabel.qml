import QtQuick
import Ondrel.Views

// A symbol and its title set close together on the first text baseline.
Item {
    id: label

    property string symbol
    property string text
    property font font: Theme.font("callout")
    property color color: Theme.ink

    implicitWidth: icon.width + 5 + title.implicitWidth
    implicitHeight: Math.max(title.implicitHeight, icon.y + icon.height)

    SymbolImage {
        id: icon
        name: label.symbol
        tint: label.color
        textStyle: "caption"
        // Symbols sit on the baseline like letters.
        y: Math.max(0, title.baselineOffset - height + 1)
    }
    Text {
        id: title
        x: icon.width + 5
        width: Math.max(0, label.width - x)
        text: label.text
        textFormat: Text.PlainText
        font: label.font
        color: label.color
        wrapMode: Text.Wrap
    }
}
