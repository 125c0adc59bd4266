#include "SharedViews.h"

#include "FileActions.h"
#include "FileContextMenu.h"
#include "FileItem.h"
#include "FileResultRow.h"
#include "KeepFocusInSight.h"
#include "LevelBars.h"
#include "QmlSingleton.h"
#include "ShadowPainter.h"
#include "Symbols.h"
#include "Theme.h"
#include "ViewImageProvider.h"
#include "index/DownloadSource.h"
#include "platform/NativePath.h"
#include "platform/SetIfChanged.h"

#include <QFontMetricsF>
#include <QQmlEngine>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {
// The actions used when none were given: a function-local static, built on first use and shared by
// open and contextMenu.
NoFileActions& noFileActions()
{
    static NoFileActions actions;
    return actions;
}

// What fitLines reports: whether the text stays within the line limit, and where the last allowed
// line ends.
struct LineFit {
    bool fits = true;
    // Characters laid out on the lines allowed.
    qsizetype charactersThatFit = 0;
};

// Lays `text` out in lines of `width`, as a wrapping Text does.
LineFit fitLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Wraps at word boundaries, else anywhere, so a long unbroken name still splits into lines
    // instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    LineFit fit;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line beyond maxLines means overflow, and charactersThatFit keeps the end of the last
        // allowed line. With maxLines 2 and a text needing 3 lines, the loop stops on the third
        // line and reports the characters of the first two.
        if (++lines > maxLines) {
            fit.fits = false;
            break;
        }
        // Index just past this line's last character, so after the loop it is how much text the
        // allowed lines hold.
        fit.charactersThatFit = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return fit;
}

// A cut position that splits no surrogate pair.
qsizetype safeCut(const QString& text, qsizetype at)
{
    // A low surrogate is the second half of a pair, so cutting before it would split the
    // character. For "a", an emoji and "b" (units a, high, low, b), a cut at 2 moves back to 1.
    if (at > 0 && at < text.size() && text.at(at).isLowSurrogate())
        --at;
    return at;
}
// The text with its middle replaced by "…" so that it fits: as many
// characters kept as the lines hold, half from each end.
QString cutInTheMiddle(const QString& text, const QFont& font, double width, int maxLines, qsizetype capacity)
{
    const QString ellipsis(QChar(0x2026));
    auto candidate = [&](qsizetype kept) {
        // Head takes the larger half and tail the rest, each moved off surrogate pairs. For 40
        // characters and kept 29, head is 15 and the tail starts at 26, keeping 14: 15 + … + 14.
        const qsizetype head = safeCut(text, (kept + 1) / 2);
        const qsizetype tail = text.size() - safeCut(text, text.size() - kept / 2);
        return text.left(head) + ellipsis + text.right(tail);
    };
    // Start from what the lines held and give back a little until it fits:
    // word wrapping can leave a line short.
    qsizetype kept = std::min<qsizetype>(capacity, text.size() - 1) - 1;
    // kept starts at least two below the text's length, so every candidate, ellipsis included, is
    // shorter than the text.
    while (kept > 0) {
        const QString cut = candidate(kept);
        if (fitLines(cut, font, width, maxLines).fits)
            return cut;
        // Shrinks by about a twelfth, at least one character: 29 goes to 27, then 25, so long
        // names need few layouts.
        kept -= std::max<qsizetype>(1, kept / 12);
    }
    // Not even one kept character fits, so the ellipsis stands alone.
    return ellipsis;
}
} // namespace

// actions may be null; open and contextMenu then fall back to noFileActions.
SharedViews::SharedViews(FileActions* actions, QObject* parent) : QObject(parent), actions_(actions) {}

void SharedViews::setFirstFrameShown(bool shown)
{
    setIfChanged(this, firstFrameShown_, shown, &SharedViews::firstFrameShownChanged);
}

SharedViews* SharedViews::install(QQmlEngine& engine, Theme& theme, FileActions* actions)
{
    // The meta types are registered once per process, however many engines install, so FileItem
    // and FileHitItem values can travel in QVariants between C++ and QML.
    static const bool registered = [] {
        qRegisterMetaType<FileItem>();
        qRegisterMetaType<FileHitItem>();
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Parented to the engine, so the views are deleted with it.
    auto* views = new SharedViews(actions, &engine);
    // The provider holds a pointer into these views' thumbnail cache, so the cache lives as long
    // as the engine that owns both.
    engine.addImageProvider(QStringLiteral("views"), new ViewImageProvider(&views->thumbnails()));
    // The symbol provider may already be on this engine; it is added only when absent.
    if (!engine.imageProvider(QStringLiteral("symbol")))
        engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    QmlSingleton::provide(engine, theme);
    QmlSingleton::provide(engine, *views);
    return views;
}

// QML's singleton factory for Views. It takes what install provided to this engine through
// QmlSingleton, so it depends on install having run for that engine.
SharedViews* SharedViews::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<SharedViews>(engine);
}

QString SharedViews::kindSymbol(FileKind kind) { return Theme::kindSymbol(kind); }

QString SharedViews::kindSymbol(const QString& kind) const
{
    // Unknown kind names fall back to Other, whose symbol is doc.fill.
    return kindSymbol(FileKinds::fromString(kind).value_or(FileKind::Other));
}

QString SharedViews::sourceTitle(const QString& sourceID) const
{
    return DownloadSource{sourceID}.title();
}

QString SharedViews::sourceSymbol(const QString& sourceID) const
{
    return DownloadSource{sourceID}.symbol();
}

int SharedViews::litBars(double level) const
{
    // QML numbers arrive as doubles; LevelBars takes a float.
    return LevelBars::litBars(float(level));
}

double SharedViews::barHeight(int index) const
{
    return LevelBars::barHeight(index);
}

QString SharedViews::snippetText(const QString& snippet, const QColor& primary) const
{
    return FileResultRow::snippetText(snippet, primary);
}

QString SharedViews::elideMiddle(const QString& text, const QFont& font, double width, int maxLines) const
{
    // Returns the text unchanged and uncached when it is empty, when the width is zero, negative,
    // NaN or infinite, or when fewer than one line is allowed.
    if (text.isEmpty() || !(width > 0) || !std::isfinite(width) || maxLines < 1)
        return text;
    // Tiles ask again for every name that scrolls back into view.
    const QString key = text + QChar(0) + font.key() + QChar(0) + QString::number(width) + QChar(0) +
                        QString::number(maxLines);
    // The NUL separators keep the parts of the key from running together, so two requests share a
    // key only when text, font, width and line count all match.
    if (const auto found = elided_.constFind(key); found != elided_.constEnd())
        return *found;
    // A full cache is dropped whole rather than trimmed; later lookups refill it.
    if (elided_.size() > 4096)
        elided_.clear();
    QString result = text;
    // A text no wider than the width on a single line fits as is, and the layout is skipped.
    if (QFontMetricsF(font).horizontalAdvance(text) > width) {
        const LineFit fit = fitLines(text, font, width, maxLines);
        // Cuts only when the lines overflow; charactersThatFit gives the starting length for the
        // cut.
        if (!fit.fits)
            result = cutInTheMiddle(text, font, width, maxLines, fit.charactersThatFit);
    }
    // Both cut and unchanged results are cached.
    elided_.insert(key, result);
    return result;
}

QString SharedViews::kindIconSource(const QString& kind, double size, bool dark, double scale) const
{
    // Unknown kinds become Other, a non-finite size becomes 0 and a non-finite scale becomes 1, so
    // the URL always has four segments. Size keeps six significant digits and scale keeps four.
    const FileKind parsed = FileKinds::fromString(kind).value_or(FileKind::Other);
    return QStringLiteral("image://views/kind/%1/%2/%3/%4")
        .arg(FileKinds::toString(parsed), QString::number(std::isfinite(size) ? size : 0, 'g', 6),
             dark ? QStringLiteral("dark") : QStringLiteral("light"),
             QString::number(std::isfinite(scale) ? scale : 1, 'g', 4));
}

QString SharedViews::appIconSource(const QString& icon, double size, double scale) const
{
    // Returns empty when the icon is unnamed, when the size is not a positive finite number, or
    // when ViewImageProvider reports no such icon.
    if (icon.isEmpty() || !std::isfinite(size) || size <= 0 || !ViewImageProvider::hasAppIcon(icon))
        return {};
    // Whole device pixels, rounded up, with an unusable scale counted as 1: 13 points at scale
    // 1.25 is 16.25, so 17 pixels.
    const int pixels = int(std::ceil(size * (std::isfinite(scale) && scale > 0 ? scale : 1)));
    // The icon name is percent-encoded, so the slashes of an absolute path stay inside one URL
    // segment.
    return QStringLiteral("image://views/appicon/%1/%2")
        .arg(pixels)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(icon)));
}

QString SharedViews::fileIconSource(const QVariant& file, double size, double scale) const
{
    // Anything but a FileItem, an empty QVariant included, gives no source.
    if (file.userType() != qMetaTypeId<FileItem>())
        return {};
    const QString icon = file.value<FileItem>().iconName();
    return icon.isEmpty() ? QString() : appIconSource(icon, size, scale);
}

double SharedViews::kindIconMargin(double size) const
{
    // A non-finite or non-positive size is passed on as 0.
    return ViewImageProvider::kindIconMargin(std::isfinite(size) && size > 0 ? size : 0);
}

QString SharedViews::cardShadowSource(double cornerRadius, double blurRadius, double opacity) const
{
    // The values go into the URL unchecked, six significant digits each.
    return QStringLiteral("image://views/cardshadow/%1/%2/%3")
        .arg(QString::number(cornerRadius, 'g', 6), QString::number(blurRadius, 'g', 6),
             QString::number(opacity, 'g', 6));
}

QString SharedViews::glowSource(double cornerRadius, double blurRadius, double opacity, const QColor& color) const
{
    // The colour is appended as six hex digits, without '#' and without alpha, since the opacity
    // argument carries the alpha: #F4A300 adds "/f4a300".
    return cardShadowSource(cornerRadius, blurRadius, opacity) + QLatin1Char('/') +
           color.name(QColor::HexRgb).mid(1);
}

int SharedViews::cardShadowBorder(double cornerRadius, double blurRadius) const
{
    return ViewImageProvider::cardShadowBorder(cornerRadius, blurRadius);
}

double SharedViews::cardShadowReach(double blurRadius) const
{
    // The blur is held to 0 … 200 before ShadowPainter::reach, and the result is rounded up to
    // whole points.
    return std::ceil(ShadowPainter::reach(std::clamp(blurRadius, 0.0, 200.0)));
}

QString SharedViews::dragImageSource(const QString& kind, double tileSize, bool dark,
                                     const QString& path) const
{
    // The path comes last, percent-encoded after the trailing slash, so its slashes never split it
    // into segments.
    return QStringLiteral("image://views/drag/%1/%2/%3/")
               .arg(FileKinds::toString(FileKinds::fromString(kind).value_or(FileKind::Other)),
                    QString::number(std::isfinite(tileSize) ? tileSize : 0, 'g', 6),
                    dark ? QStringLiteral("dark") : QStringLiteral("light")) +
           QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QColor SharedViews::textOn(const QColor& background) const { return Theme::labelOn(background); }

QString SharedViews::uriList(const QString& path) const
{
    // Each line of a URI list ends in CR LF, as the text/uri-list format asks.
    return QString::fromLatin1(NativePath::fileUrl(path).toEncoded()) + QStringLiteral("\r\n");
}

void SharedViews::open(const QVariantList& files)
{
    const QList<FileRecord> records = FileItem::records(files);
    // No files: no action is called.
    if (!records.isEmpty())
        (actions_ ? *actions_ : noFileActions()).open(records);
}

void SharedViews::bringIntoSight(QQuickItem* item) const
{
    KeepFocusInSight::bringIntoSight(item);
}

FileContextMenu* SharedViews::contextMenu(const QVariantList& files, const QVariantList& context)
{
    FileActions& actions = actions_ ? *actions_ : noFileActions();
    auto* menu = new FileContextMenu(actions, FileItem::records(files), FileItem::records(context));
    // JavaScript ownership lets QML's garbage collector delete the menu once no script holds it.
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::JavaScriptOwnership);
    return menu;
}
