#pragma once

#include "index/FileKind.h"

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class ThumbnailCache;

// Serves "image://views/..." to the shared views: the pictures whose
// gradients and soft shadows are painted once here and then drawn as plain
// textures, shared by every view that shows the same one.
//   kind/<kind>/<size>/<light|dark>/<scale>   a kind icon with its shadow
//   cardshadow/<radius>/<blur>/<opacity>      a card's shadow, nine-patch
//   drag/<kind>/<size>/<light|dark>/<path>    a file's drag picture (percent-encoded path)
class ViewImageProvider : public QQuickImageProvider {
public:
    // A drag picture shows the thumbnail `cache` holds of its file, if any.
    explicit ViewImageProvider(ThumbnailCache* cache = nullptr);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // MARK: The pictures, for the views and tests
    // Points the kind icon's shadow reaches beyond its square on every side.
    static double kindIconMargin(double size);
    // The kind icon of `size` points with its shadow, at `scale` pixels per point.
    static QImage kindIcon(FileKind kind, double size, bool dark, double scale);
    // A rounded rectangle's shadow in a nine-patch: the corners and their
    // blur are kept, the middle stretches. Drawn at scale 1.
    static QImage cardShadow(double cornerRadius, double blurRadius, double opacity,
                             const QColor& color = Qt::black);
    // An application's icon from the icon theme (or the file an absolute
    // path names), `pixels` square; null when there is none. Reads the
    // theme through QIcon: the GUI thread only.
    static QImage appIcon(const QString& icon, int pixels);
    // Whether appIcon() finds an icon for `icon`, without drawing a theme's.
    static bool hasAppIcon(const QString& icon);
    // The border widths of that nine-patch.
    static int cardShadowBorder(double cornerRadius, double blurRadius);

private:
    ThumbnailCache* cache_;
};
