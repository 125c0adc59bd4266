#include "ViewImageProvider.h"

#include "ShadowPainter.h"
#include "SharedViews.h"
#include "Symbols.h"
#include "Theme.h"
#include "Thumbnail.h"
#include "ThumbnailCache.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {
// Largest kind icon, in points, that kindIcon draws.
constexpr double kMaxIconSize = 1024;

// Text that does not parse, infinities and NaN all give `fallback`.
double number(const QString& text, double fallback)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}
} // namespace

ViewImageProvider::ViewImageProvider(ThumbnailCache* cache)
    : QQuickImageProvider(QQuickImageProvider::Image), cache_(cache)
{}

double ViewImageProvider::kindIconMargin(double size)
{
    // Room outside the square for the shadow's blur (0.12 of size) and its downward offset (0.06
    // of size), rounded up to whole points.
    return std::ceil(ShadowPainter::reach(size * 0.12) + size * 0.06);
}

// A rounded square in the kind's colour, with radius 0.3 of size, a diagonal gradient from 85% to
// full opacity, a shadow of the colour at 30% alpha and a white symbol 0.45 of size, centred. For
// example, size 40 at scale 2 gives a 24-pixel radius and a 36-pixel symbol.
QImage ViewImageProvider::kindIcon(FileKind kind, double size, bool dark, double scale)
{
    if (!std::isfinite(size) || size <= 0)
        size = 1;
    size = std::min(size, kMaxIconSize);
    // Scales above 8, zero, negative or NaN fall back to 1.
    if (!std::isfinite(scale) || scale <= 0 || scale > 8)
        scale = 1;
    const double margin = kindIconMargin(size);
    const int edge = std::max(1, int(std::ceil((size + 2 * margin) * scale)));
    QImage canvas(edge, edge, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QColor color = Theme::kindColor(kind).resolved(dark);

    const QRectF square(margin * scale, margin * scale, size * scale, size * scale);
    const double radius = size * 0.3 * scale;
    QPainterPath shape;
    shape.addRoundedRect(square, radius, radius);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor shadow = color;
    shadow.setAlphaF(0.3f);
    ShadowPainter::paintShadow(painter, shape, QPointF(0, size * 0.06 * scale), size * 0.12 * scale, shadow);

    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    QColor start = color;
    start.setAlphaF(0.85f);
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(shape);

    const int symbolEdge = std::max(1, int(std::lround(size * 0.45 * scale)));
    const QImage symbol =
        Symbols::render(SharedViews::kindSymbol(kind), QSize(symbolEdge, symbolEdge), Qt::white);
    painter.drawImage(QPointF(square.center().x() - symbolEdge / 2.0, square.center().y() - symbolEdge / 2.0),
                      symbol);
    painter.end();
    // Pixels are scale times points; the ratio lets QML lay it out in points.
    canvas.setDevicePixelRatio(scale);
    return canvas;
}

int ViewImageProvider::cardShadowBorder(double cornerRadius, double blurRadius)
{
    // Clamped to 0..200 points, as in cardShadow, so the border matches the patch.
    return ShadowPainter::patchBorder(std::clamp(cornerRadius, 0.0, 200.0),
                                      std::clamp(blurRadius, 0.0, 200.0));
}

QImage ViewImageProvider::cardShadow(double cornerRadius, double blurRadius, double opacity, const QColor& color)
{
    // An invalid colour falls back to black; opacity becomes its alpha, clamped to 0..1.
    QColor shade = color.isValid() ? color : QColor(Qt::black);
    shade.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return ShadowPainter::roundedRectPatch(std::clamp(cornerRadius, 0.0, 200.0),
                                           std::clamp(blurRadius, 0.0, 200.0), shade);
}

bool ViewImageProvider::hasAppIcon(const QString& icon)
{
    // A theme's icon is known by name without drawing it; a file is drawn
    // once, to tell a picture from a file that is none.
    return QDir::isAbsolutePath(icon) ? !appIcon(icon, 1).isNull() : QIcon::hasThemeIcon(icon);
}

QImage ViewImageProvider::appIcon(const QString& icon, int pixels)
{
    QIcon found;
    // An absolute path must name an existing regular file; anything else is looked up as a theme
    // icon name.
    if (QDir::isAbsolutePath(icon)) {
        if (QFileInfo(icon).isFile())
            found = QIcon(icon);
    } else {
        found = QIcon::fromTheme(icon);
    }
    if (found.isNull())
        return {};
    const QImage image = found.pixmap(QSize(pixels, pixels)).toImage();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Ids are "kind/<kind>/<size>/<dark|light>/<scale>", "appicon/<pixels>/<encoded name>",
// "cardshadow/<corner>/<blur>/<opacity>[/<rgb>]" and "drag/<kind>/<tile
// size>/<dark|light>/<encoded path>". requestedSize is ignored.
QImage ViewImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    Q_UNUSED(requestedSize);
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage image;
    const QString what = parts.value(0);
    if (what == QLatin1String("kind") && parts.size() >= 5) {
        const FileKind kind = FileKinds::fromString(parts[1]).value_or(FileKind::Other);
        image = kindIcon(kind, number(parts[2], 40), parts[3] == QLatin1String("dark"), number(parts[4], 1));
    } else if (what == QLatin1String("appicon") && parts.size() >= 3) {
        // A name or path may contain "/", so every part after the pixel count is joined back
        // before percent-decoding.
        const QString icon = QUrl::fromPercentEncoding(parts.mid(2).join(QLatin1Char('/')).toUtf8());
        image = appIcon(icon, std::clamp(int(number(parts[1], 64)), 1, 1024));
    } else if (what == QLatin1String("cardshadow") && parts.size() >= 4) {
        // A fifth part, when there is one, tints the shadow: a glow ("f4a300").
        const QColor color = parts.size() >= 5 ? QColor(QLatin1Char('#') + parts[4]) : QColor(Qt::black);
        image = cardShadow(number(parts[1], 20), number(parts[2], 10), number(parts[3], 0.04), color);
    } else if (what == QLatin1String("drag") && parts.size() >= 5) {
        const FileKind kind = FileKinds::fromString(parts[1]).value_or(FileKind::Other);
        const double tileSize = number(parts[2], 128);
        const bool dark = parts[3] == QLatin1String("dark");
        const QString path = QUrl::fromPercentEncoding(parts.mid(4).join(QLatin1Char('/')).toUtf8());
        constexpr double dragSize = 64;
        ThumbnailCache::Picture picture;
        // The 64-point key is tried before the tile's; the first hit wins, and nothing is decoded
        // here.
        for (const double size : {dragSize, tileSize}) {
            if (const std::optional<QString> key = ThumbnailCache::cacheKey(path, size); key && !picture && cache_)
                picture = cache_->cached(*key);
        }
        if (picture) {
            // At scale 1 this is 64 plus twice the shadow margin, so 76 pixels square, with a
            // shadow only for images and movies.
            image = Thumbnail::compose(*picture, dragSize, 10,
                                       kind == FileKind::Image || kind == FileKind::Video, 1);
        } else {
            // The icon is 0.42 × 64 = 26.88 points plus its shadow margin, and is centred in a
            // 64-pixel square by its own width and height.
            const QImage icon = kindIcon(kind, dragSize * 0.42, dark, 1);
            image = QImage(int(dragSize), int(dragSize), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.drawImage(QPointF((dragSize - icon.width()) / 2, (dragSize - icon.height()) / 2), icon);
        }
    }
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}
