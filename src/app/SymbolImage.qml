import QtQuick
import QtQuick.Window

// A symbol of the one symbol table, tinted, in a square of `symbolSize`
// points (a symbol drawn at a font size takes about that size).
Image {
    id: symbol

    property string name
    property color tint: Theme.ink
    property real symbolSize: 12

    width: symbolSize
    height: symbolSize
    sourceSize.width: Math.max(1, Math.ceil(symbolSize * Screen.devicePixelRatio))
    sourceSize.height: Math.max(1, Math.ceil(symbolSize * Screen.devicePixelRatio))
    source: name.length > 0 ? Theme.symbol(name, tint) : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
}
