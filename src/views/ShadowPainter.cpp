/*
 * Paints soft drop shadows. paintShadow draws a shape into an alpha mask, blurs the mask with
 * three box passes along rows and columns, tints it and draws the result. roundedRectPatch renders
 * one small square shadow per corner radius, blur and colour, and keeps it in a mutex-guarded
 * cache. paintRoundedRectShadow draws that patch as nine pieces: corners as they are, and the
 * patch's middle row, column and pixel stretched over the edges and middle. A rect too small for
 * the pieces falls back to paintShadow.
 */
#include "ShadowPainter.h"

#include <QHash>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// One box pass of half-width `radius` along a line of `count` samples `stride` apart.
void boxPass(uchar* line, int count, int stride, int radius, std::vector<int>& scratch)
{
    // A zero radius or a single sample leaves the line unchanged.
    if (radius <= 0 || count <= 1)
        return;
    // The original samples are copied so each output averages unblurred inputs while the line is
    // rewritten in place.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = line[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    // Samples outside the line count as transparent.
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < count) ? scratch[size_t(i)] : 0;
    for (int i = 0; i < count; ++i) {
        // A rounded mean: with radius 1 the window is 3, so a sum of 5 gives (5 + 1) / 3 = 2.
        line[i * stride] = uchar((sum + window / 2) / window);
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        // Slides the window one sample on, adding the one entering at i + radius + 1 and dropping
        // the one at i - radius.
        sum += (entering < count ? scratch[size_t(entering)] : 0) -
               (leaving >= 0 ? scratch[size_t(leaving)] : 0);
    }
}
} // namespace

double ShadowPainter::reach(double blurRadius)
{
    // For example, a blur radius of 8 reaches 12 pixels; a negative radius reaches 0.
    return std::max(0.0, 1.5 * blurRadius);
}

void ShadowPainter::blurAlpha(QImage& alpha, double sigma)
{
    // Only alpha-only images are blurred; a sigma of 0.2 or less, NaN or an infinite sigma leaves
    // the image as it is.
    if (alpha.format() != QImage::Format_Alpha8 || !(sigma > 0.2) || !std::isfinite(sigma))
        return;
    // Three box blurs of equal width approximate a Gaussian: width² ≈ 4σ² + 1.
    const int radius = std::max(1, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    std::vector<int> scratch;
    const int width = alpha.width();
    const int height = alpha.height();
    const int stride = int(alpha.bytesPerLine());
    uchar* bits = alpha.bits();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(bits + y * stride, width, 1, radius, scratch);
        // Columns step by the line's byte stride, so each column is blurred in place.
        for (int x = 0; x < width; ++x)
            boxPass(bits + x, height, stride, radius, scratch);
    }
}

void ShadowPainter::paintShadow(QPainter& painter, const QPainterPath& shape, const QPointF& offset,
                                double blurRadius, const QColor& color)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    // The margin holds the blur's whole reach plus a pixel, so the fall-off is not cut off at the
    // image's edge.
    const double margin = std::ceil(reach(blurRadius)) + 1;
    const QRectF bounds = shape.boundingRect().translated(offset).adjusted(-margin, -margin, margin, margin);
    const QRect area = bounds.toAlignedRect();
    QImage alpha(area.size(), QImage::Format_Alpha8);
    if (alpha.isNull())
        return;
    alpha.fill(0);
    {
        QPainter shapePainter(&alpha);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.setPen(Qt::NoPen);
        shapePainter.setBrush(Qt::black);
        // Draws the shape relative to the image's top-left corner, with the offset applied.
        shapePainter.translate(offset - QPointF(area.topLeft()));
        shapePainter.drawPath(shape);
    }
    // Sigma is half the blur radius.
    blurAlpha(alpha, blurRadius / 2.0);
    QImage tinted(area.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter mask(&tinted);
        // DestinationIn keeps the colour only where the mask has alpha, scaled by it.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, alpha);
    }
    painter.drawImage(area.topLeft(), tinted);
}

int ShadowPainter::patchBorder(double cornerRadius, double blurRadius)
{
    // The border covers the blur reach plus the corner radius, so each corner square holds a whole
    // curve and its fall-off. A corner of 10 and a blur of 8 give ceil(12 + 10) + 1 = 23, so the
    // patch edge is 47.
    return int(std::ceil(reach(blurRadius) + cornerRadius)) + 1;
}

QImage ShadowPainter::roundedRectPatch(double cornerRadius, double blurRadius, const QColor& color)
{
    // Clamping bounds the patch size. The key uses two-decimal radii and the ARGB value in hex, so
    // equal looks share one patch.
    cornerRadius = std::clamp(cornerRadius, 0.0, 400.0);
    blurRadius = std::clamp(blurRadius, 0.0, 400.0);
    const QString key = QStringLiteral("%1/%2/%3")
                            .arg(QString::number(cornerRadius, 'f', 2), QString::number(blurRadius, 'f', 2),
                                 QString::number(color.rgba(), 16));
    static QMutex mutex;
    static QHash<QString, QImage> patches;
    {
        QMutexLocker locker(&mutex);
        // Only the lookup holds the lock, so two threads may render the same patch, and the later
        // insert replaces the earlier.
        if (const auto found = patches.constFind(key); found != patches.constEnd())
            return *found;
    }
    const int border = patchBorder(cornerRadius, blurRadius);
    const double shadowReach = std::ceil(reach(blurRadius));
    const int edge = 2 * border + 1;
    QImage patch(edge, edge, QImage::Format_ARGB32_Premultiplied);
    patch.fill(Qt::transparent);
    QPainterPath shape;
    // The rounded rect is inset by the reach on every side, so the shadow falls off inside the
    // patch: with edge 47 and reach 12 the rect is 23 wide.
    shape.addRoundedRect(QRectF(shadowReach, shadowReach, edge - 2 * shadowReach, edge - 2 * shadowReach),
                         cornerRadius, cornerRadius);
    {
        QPainter painter(&patch);
        paintShadow(painter, shape, QPointF(0, 0), blurRadius, color);
    }
    QMutexLocker locker(&mutex);
    // Few looks exist (a radius and a blur per view and scale); keep the set small all the same.
    if (patches.size() > 64)
        patches.clear();
    patches.insert(key, patch);
    return patch;
}

void ShadowPainter::paintRoundedRectShadow(QPainter& painter, const QRectF& rect, double cornerRadius,
                                           const QPointF& offset, double blurRadius, const QColor& color)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    const int border = patchBorder(cornerRadius, blurRadius);
    const double shadowReach = std::ceil(reach(blurRadius));
    // The covered area is the rect moved by the offset and grown by the reach on each side.
    const QRect area = rect.translated(offset)
                           .adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach)
                           .toAlignedRect();
    // The nine pieces need two borders plus the patch's one middle pixel along each axis.
    if (area.width() < 2 * border + 1 || area.height() < 2 * border + 1) {
        // Too small for the corners to fit: blur this one shape.
        QPainterPath shape;
        shape.addRoundedRect(rect, cornerRadius, cornerRadius);
        paintShadow(painter, shape, offset, blurRadius, color);
        return;
    }
    const QImage patch = roundedRectPatch(cornerRadius, blurRadius, color);
    const int b = border;
    const int middleWidth = area.width() - 2 * b;
    const int middleHeight = area.height() - 2 * b;
    // QRect::right is left + width - 1, hence the + 1 when placing the far column of pieces.
    const int x0 = area.left(), x1 = area.left() + b, x2 = area.right() + 1 - b;
    const int y0 = area.top(), y1 = area.top() + b, y2 = area.bottom() + 1 - b;
    // Corners as they are; edges and middle stretched from the patch's one middle pixel.
    painter.drawImage(QRect(x0, y0, b, b), patch, QRect(0, 0, b, b));
    // Source columns from b + 1 skip the patch's middle column b, which only the stretched edges
    // use.
    painter.drawImage(QRect(x2, y0, b, b), patch, QRect(b + 1, 0, b, b));
    painter.drawImage(QRect(x0, y2, b, b), patch, QRect(0, b + 1, b, b));
    painter.drawImage(QRect(x2, y2, b, b), patch, QRect(b + 1, b + 1, b, b));
    painter.drawImage(QRect(x1, y0, middleWidth, b), patch, QRect(b, 0, 1, b));
    painter.drawImage(QRect(x1, y2, middleWidth, b), patch, QRect(b, b + 1, 1, b));
    painter.drawImage(QRect(x0, y1, b, middleHeight), patch, QRect(0, b, b, 1));
    painter.drawImage(QRect(x2, y1, b, middleHeight), patch, QRect(b + 1, b, b, 1));
    painter.drawImage(QRect(x1, y1, middleWidth, middleHeight), patch, QRect(b, b, 1, 1));
}
