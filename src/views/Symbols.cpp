#include "Symbols.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QHash<QString, QString> loadTable()
{
    QHash<QString, QString> table;
    QFile file(QStringLiteral(":/symbols/Symbols.table"));
    // Without the table every name is unknown, and render returns transparent images.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("The symbol table is missing from the resources");
        return table;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Each line holds a name and an icon stem separated by spaces; any other shape is skipped.
        // "x.fill y" maps to :/symbols/fill/y-fill.svg, and a later line with the same name
        // replaces the earlier one.
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() != 2)
            continue;
        const QString& name = fields[0];
        const QString& icon = fields[1];
        table.insert(name, name.endsWith(QLatin1String(".fill"))
                               ? QStringLiteral(":/symbols/fill/") + icon + QStringLiteral("-fill.svg")
                               : QStringLiteral(":/symbols/regular/") + icon + QStringLiteral(".svg"));
    }
    return table;
}
} // namespace

namespace Symbols {

const QHash<QString, QString>& table()
{
    // Loaded on the first call; C++ initialises a local static only once, even with concurrent
    // callers.
    static const QHash<QString, QString> symbols = loadTable();
    return symbols;
}

// Also checks that the resource file exists, so a table entry whose SVG is not packed does not
// count.
bool resolves(const QString& name) { return table().contains(name) && QFile::exists(table().value(name)); }

QString resourcePath(const QString& name) { return table().value(name); }

QImage render(const QString& name, const QSize& size, const QColor& color)
{
    // One given side makes a square; none gives 64 × 64; no side beyond 1024.
    QSize target(size.width() > 0 ? size.width() : size.height(), size.height() > 0 ? size.height() : size.width());
    // Worked through: 0 × 32 becomes 32 × 32, 0 × 0 becomes 64 × 64, and 2000 × 10 becomes 1024 ×
    // 10.
    if (target.width() <= 0)
        target = QSize(64, 64);
    target = target.boundedTo(QSize(1024, 1024));
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QString path = resourcePath(name);
    if (path.isEmpty()) {
        qWarning("No symbol named %s", qPrintable(name));
        return image;
    }
    QSvgRenderer renderer(path);
    // An SVG that fails to load also gives the transparent image.
    if (!renderer.isValid())
        return image;
    QSizeF drawn = renderer.defaultSize();
    // The SVG is scaled to fit inside the target with its aspect kept, then centred: a 24 × 12 SVG
    // in 64 × 64 is drawn 64 × 32, starting at y 16.
    drawn.scale(target, Qt::KeepAspectRatio);
    const QRectF bounds((target.width() - drawn.width()) / 2, (target.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, bounds);
    // The icons are drawn in one colour; keep their coverage and paint ours.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

QString imageSource(const QString& name, const QColor& color)
{
    // The colour is written as rgba in hex, alpha first, padded to eight digits: opaque black
    // gives ff000000. requestImage reads it back.
    return QStringLiteral("image://symbol/") + name + QLatin1Char('/') +
           QString::number(color.rgba(), 16).rightJustified(8, QLatin1Char('0'));
}

} // namespace Symbols

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The last slash splits the name from the colour; symbol names hold dots, not slashes.
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? id : id.left(slash);
    QColor color(Qt::black);
    if (slash >= 0) {
        bool ok = false;
        const uint argb = id.mid(slash + 1).toUInt(&ok, 16);
        // A colour that is missing or does not parse as hex leaves black.
        if (ok)
            color = QColor::fromRgba(argb);
    }
    const QImage image = Symbols::render(name, requestedSize, color);
    // Reports the real size, which render may have squared, defaulted or capped.
    if (size)
        *size = image.size();
    return image;
}
