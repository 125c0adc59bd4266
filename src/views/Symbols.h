#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// The one table of symbol images: each symbol name the code uses (the names
// of the symbols the screens, kinds and download sources draw) and the icon
// file packed into the resources for it. Read-only after its first use; any thread.
namespace Symbols {
// Symbol name → resource path of its SVG.
const QHash<QString, QString>& table();
bool resolves(const QString& name);
// The SVG's resource path, or empty for a name not in the table.
QString resourcePath(const QString& name);
// The symbol drawn in `color` at `size`, aspect kept and centred; a
// transparent image for a name not in the table.
QImage render(const QString& name, const QSize& size, const QColor& color);
// The image source QML uses for it: "image://symbol/<name>/<argb hex>".
QString imageSource(const QString& name, const QColor& color);
} // namespace Symbols

// Serves "image://symbol/<name>/<argb hex>" to QML images, tinted, since
// an Image cannot tint by itself.
class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
