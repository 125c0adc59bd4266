import QtQuick
import Ondrel.Views

// A word painted in a two-colour gradient from its top-leading to its
// bottom-trailing corner, in the given font, on the line's baseline.
Canvas {
    id: word

    property string text
    property font font: Theme.heroFont
    property color startColor: Theme.accentGradientStart
    property color endColor: Theme.accentGradientEnd

    TextMetrics {
        id: metrics
        font: word.font
        text: word.text
    }
    FontMetrics {
        id: fontMetrics
        font: word.font
    }
    // The family the font resolves to: the canvas takes only real family names.
    Text {
        id: resolved
        visible: false
        font: word.font
        text: word.text
    }

    implicitWidth: Math.ceil(metrics.advanceWidth)
    implicitHeight: Math.ceil(fontMetrics.height)
    baselineOffset: fontMetrics.ascent

    onTextChanged: requestPaint()
    onFontChanged: requestPaint()
    onStartColorChanged: requestPaint()
    onEndColorChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const g = ctx.createLinearGradient(0, 0, width, height)
        g.addColorStop(0, startColor)
        g.addColorStop(1, endColor)
        ctx.fillStyle = g
        ctx.font = (font.bold || font.weight >= Font.Bold ? "bold " : "") + font.pixelSize + "px '"
                   + resolved.fontInfo.family + "'"
        ctx.textBaseline = "alphabetic"
        ctx.fillText(text, 0, fontMetrics.ascent)
    }
}
