#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

// How a file's thumbnail is drawn (Thumbnail.qml places it): the picture
// fitted into the square with its aspect kept, its corners rounded with 0.6
// times the corner radius, over a faint shadow for pictures and movies.
namespace Thumbnail {

// Points around the square that the shadow may reach (blur 3, 1 down).
inline constexpr double kShadowMargin = 6;
inline constexpr double kShadowBlur = 3;
inline constexpr double kShadowOffset = 1;
inline constexpr double kShadowOpacity = 0.12;

// Whether `size` is one a thumbnail can be made at: finite, positive and
// small enough for its integer part to be a key.
bool isDrawableSize(double size);

// The key that tells a view its file, content or size changed:
// path, "#", modification seconds since 1970 (0 without a date), "#", the
// size truncated to an integer. Empty for a size that is not drawable.
QString loadingKey(const QString& path, const std::optional<QDateTime>& modified, double size);
QString loadingKey(const QString& path, double modifiedSeconds, double size);

// The picture ready to draw: a square of (size + 2 × kShadowMargin) points at
// `scale` pixels per point, transparent around the fitted picture, whose
// device pixel ratio is `scale`. The shadow is drawn when `shadow` is true;
// a hairline of one point in `edge` lines the picture's rounded outline
// from inside when `edge` is a colour that shows (a page's edge, which a
// white page on a white card would otherwise lack).
QImage compose(const QImage& picture, double size, double cornerRadius, bool shadow, double scale,
               const QColor& edge = QColor());

} // namespace Thumbnail
