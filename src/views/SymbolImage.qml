import QtQuick
import QtQuick.Window
import Ondrel.Views

// A symbol of the one symbol table, tinted, in a square of `symbolSize`
// points (a symbol drawn at a font size takes about that size); with a text
// style given, at that style's size.
Image {
    id: symbol

    property string name
    property color tint: Theme.ink
    property string textStyle
    property real symbolSize: textStyle.length > 0 ? Theme.font(textStyle).pixelSize : 12

    width: symbolSize
    height: symbolSize
    sourceSize.width: Math.max(1, Math.ceil(symbolSize * Screen.devicePixelRatio))
    sourceSize.height: Math.max(1, Math.ceil(symbolSize * Screen.devicePixelRatio))
    source: name.length > 0 ? Theme.symbol(name, tint) : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
}
