/*
 * Paints a soft drop shadow for a path. The shape, moved by `offset`, is filled into an 8-bit
 * alpha image that is padded by `reach` on every side. `blurAlpha` blurs that mask with three
 * rounds of horizontal and vertical box passes, using σ = blurRadius / 2. The result masks an
 * image filled with `color`, which is then drawn at the padded area's corner.
 */
#include "ShadowPainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// One box pass of half-width `radius` along a line of `count` samples `stride` apart.
void boxPass(uchar* line, int count, int stride, int radius, std::vector<int>& scratch)
{
    if (radius <= 0 || count <= 1)
        return;
    // Reading from a copy keeps the values written back in place from feeding the running sum.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = line[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    // Samples outside the line count as transparent.
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < count) ? scratch[size_t(i)] : 0;
    for (int i = 0; i < count; ++i) {
        // The sum is rounded to the nearest value: with radius 1 (window 3), the samples 255, 0, 0
        // give (255 + 1) / 3 = 85.
        line[i * stride] = uchar((sum + window / 2) / window);
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        sum += (entering < count ? scratch[size_t(entering)] : 0) - (leaving >= 0 ? scratch[size_t(leaving)] : 0);
    }
}
} // namespace

double ShadowPainter::reach(double blurRadius) { return std::max(0.0, 1.5 * blurRadius); }

void ShadowPainter::blurAlpha(QImage& alpha, double sigma)
{
    // Other formats, σ of 0.2 or less, NaN and infinity all leave the image unchanged.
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
        for (int x = 0; x < width; ++x)
            boxPass(bits + x, height, stride, radius, scratch);
    }
}

void ShadowPainter::paintShadow(QPainter& painter, const QPainterPath& shape, const QPointF& offset, double blurRadius,
                                const QColor& color)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    // The margin is 1.5 × blurRadius = 3σ, plus 1. A blurRadius of 8 gives ceil(12) + 1 = 13
    // pixels of padding per side.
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
        // This places the shifted shape relative to the image's origin, which is the area's
        // top-left in painter coordinates.
        shapePainter.translate(offset - QPointF(area.topLeft()));
        shapePainter.drawPath(shape);
    }
    blurAlpha(alpha, blurRadius / 2.0);
    QImage tinted(area.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter mask(&tinted);
        // DestinationIn keeps the tint only where the mask is opaque, scaling it by the mask's
        // alpha.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, alpha);
    }
    painter.drawImage(area.topLeft(), tinted);
}
