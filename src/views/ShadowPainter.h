#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

// Soft shadows painted once into images, so that views draw them as plain
// textures: no blur runs while a grid scrolls. Any thread.
namespace ShadowPainter {
// How far a shadow of `blurRadius` reaches beyond its shape: three standard
// deviations of a Gaussian whose deviation is half the radius.
double reach(double blurRadius);

// Blurs an 8-bit alpha image in place with three box passes each way, close
// to a Gaussian of standard deviation `sigma` pixels.
void blurAlpha(QImage& alpha, double sigma);

// Paints onto `painter`'s device the shadow of `shape` (in device pixels),
// offset by `offset`, blurred by `blurRadius` pixels, in `color` (its
// opacity included). Nothing for a transparent colour.
void paintShadow(QPainter& painter, const QPainterPath& shape, const QPointF& offset, double blurRadius,
                 const QColor& color);

// The border width of a rounded rectangle's shadow patch: the corner and the
// shadow's reach beyond it.
int patchBorder(double cornerRadius, double blurRadius);
// A rounded rectangle's shadow as a nine-patch (two borders and one pixel
// between): corners kept, edges and middle stretched. Made once per radius,
// blur and colour and then shared.
QImage roundedRectPatch(double cornerRadius, double blurRadius, const QColor& color);

// The same shadow as paintShadow for a rounded rectangle, drawn from its
// nine-patch: no blur runs per picture.
void paintRoundedRectShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QPointF& offset,
                            double blurRadius, const QColor& color);
} // namespace ShadowPainter
