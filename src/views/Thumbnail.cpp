/*
 * Makes cache keys for thumbnails and draws a picture as a rounded thumbnail with an optional
 * shadow and edge line. Both loadingKey and compose reject sizes that isDrawableSize refuses,
 * giving an empty key or a null image. compose paints in device pixels on a square widened by
 * kShadowMargin on every side, then sets the scale as the device pixel ratio.
 */
#include "Thumbnail.h"

#include "ShadowPainter.h"

#include <QPainter>
#include <QPen>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

bool Thumbnail::isDrawableSize(double size)
{
    // A key holds the integer part; beyond a few thousand points nothing is drawn anyway.
    return std::isfinite(size) && size >= 1 && size <= 1e6;
}

// For example, "/a.png" modified at 12.5 s at size 64.7 gives "/a.png#12.5#64"; a non-finite time
// counts as 0.
QString Thumbnail::loadingKey(const QString& path, double modifiedSeconds, double size)
{
    if (!isDrawableSize(size))
        return QString();
    const double seconds = std::isfinite(modifiedSeconds) ? modifiedSeconds : 0;
    return path + QLatin1Char('#') + QString::number(seconds, 'g', 17) + QLatin1Char('#') +
           QString::number(qint64(size));
}

QString Thumbnail::loadingKey(const QString& path, const std::optional<QDateTime>& modified, double size)
{
    // A missing or invalid date gives the same key as time 0.
    const double seconds =
        modified && modified->isValid() ? double(modified->toMSecsSinceEpoch()) / 1000.0 : 0;
    return loadingKey(path, seconds, size);
}

QImage Thumbnail::compose(const QImage& picture, double size, double cornerRadius, bool shadow, double scale,
                          const QColor& edge)
{
    if (picture.isNull() || !isDrawableSize(size))
        return QImage();
    // A bad scale falls back to 1 and a bad radius to 0, rather than failing.
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    if (!std::isfinite(cornerRadius) || cornerRadius < 0)
        cornerRadius = 0;
    // For example, size 64 at scale 2 gives an edge of ceil((64 + 2·margin) · 2) device pixels.
    const int canvasEdge = int(std::ceil((size + 2 * kShadowMargin) * scale));
    QImage canvas(canvasEdge, canvasEdge, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return QImage();
    canvas.fill(Qt::transparent);

    const double square = size * scale;
    // The picture is fitted inside the square with its aspect ratio kept, centred, and never
    // smaller than 1×1.
    QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(square, square), Qt::KeepAspectRatio);
    fitted = fitted.expandedTo(QSizeF(1, 1));
    const double margin = kShadowMargin * scale;
    const QRectF target(margin + (square - fitted.width()) / 2, margin + (square - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    // The radius is capped at half the shorter side. For example, radius 10 at scale 2 on a 100×40
    // target gives min(12, 20) = 12.
    const double radius = std::min(cornerRadius * 0.6 * scale, std::min(target.width(), target.height()) / 2);
    QPainterPath shape;
    shape.addRoundedRect(target, radius, radius);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (shadow) {
        QColor color(Qt::black);
        color.setAlphaF(float(kShadowOpacity));
        ShadowPainter::paintRoundedRectShadow(painter, target, radius, QPointF(0, kShadowOffset * scale),
                                              kShadowBlur * scale, color);
    }
    // Filling the rounded shape with the picture as its brush gives smooth
    // edges, which a clip path on a raster device would not.
    // Decoded at the size drawn, a picture needs no scaling.
    const QSize drawnSize = target.size().toSize().expandedTo(QSize(1, 1));
    const QImage scaled = picture.size() == drawnSize
                              ? picture
                              : picture.scaled(drawnSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBrush brush(scaled);
    // The transform maps the image exactly onto target, so the fill lines up with the rounded
    // shape.
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y())
                           .scale(target.width() / scaled.width(), target.height() / scaled.height()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(shape);
    if (edge.isValid() && edge.alpha() > 0) {
        // Inside the outline, so that it covers the picture's own border
        // and nothing beyond it.
        const double half = scale / 2;
        const QRectF inner = target.adjusted(half, half, -half, -half);
        const double innerRadius = std::max(0.0, radius - half);
        // The pen is one logical pixel wide and centred half a pen inside, so the stroke ends on
        // target's outline.
        painter.setPen(QPen(edge, scale));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }
    painter.end();
    canvas.setDevicePixelRatio(scale);
    return canvas;
}
