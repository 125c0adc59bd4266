#pragma once

#include "ThumbnailCache.h"
#include "index/FileKind.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class FileActions;
class FileContextMenu;
class QJSEngine;
class QQmlEngine;
class Theme;

// What the shared views (the QML module Ondrel.Views) read from C++, as the
// singleton `Views`: the symbols of kinds and sources, the texts of tiles,
// rows and snippets, the pictures of the image provider, the file context
// menu and the thumbnail cache of the engine's views. It keeps no state
// beyond the file actions it was given and that cache.
class SharedViews : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Views)
    QML_SINGLETON
    Q_PROPERTY(ThumbnailCache* thumbnails READ thumbnailCache CONSTANT)
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)

public:
    explicit SharedViews(FileActions* actions, QObject* parent = nullptr);

    // Makes `engine` ready for the shared views: their module's import path,
    // the image provider of the views (and of symbols when missing), and the
    // singletons `Theme` (the given one) and `Views` (made here, owned by the
    // engine). `actions` are the root model's file actions, which the context
    // menu calls (none: the menu does nothing).
    static SharedViews* install(QQmlEngine& engine, Theme& theme, FileActions* actions);
    // The views installed in the engine.
    static SharedViews* create(QQmlEngine* engine, QJSEngine*);

    // Whether the window being opened at launch has its first frame on
    // screen: what no one sees at first (what is below the fold) waits for
    // it, so that the frame waits only for what it shows. True
    // unless the application holds it until that frame.
    bool firstFrameShown() const { return firstFrameShown_; }
    void setFirstFrameShown(bool shown);

    // The thumbnails of every view of the engine.
    ThumbnailCache& thumbnails() { return thumbnails_; }
    ThumbnailCache* thumbnailCache() { return &thumbnails_; }

    // The symbol of a kind: photo.fill, play.rectangle.fill, music.note,
    // doc.text.fill, archivebox.fill, app.badge.fill, doc.fill.
    static QString kindSymbol(FileKind kind);

    Q_INVOKABLE QString kindSymbol(const QString& kind) const;
    // A download source's title and symbol (the known source's, else the
    // host of a web source or the id itself, and "globe").
    Q_INVOKABLE QString sourceTitle(const QString& sourceID) const;
    Q_INVOKABLE QString sourceSymbol(const QString& sourceID) const;

    // The level meter: how many of its five bars are lit, and bar heights.
    Q_INVOKABLE int litBars(double level) const;
    Q_INVOKABLE double barHeight(int index) const;

    // A marked snippet as escaped styled text, matches bold in `primary`.
    Q_INVOKABLE QString snippetText(const QString& snippet, const QColor& primary) const;

    // `text` cut in the middle with "…" so that it fits `maxLines` lines of
    // `width` in `font` (wrapping at words, else anywhere); unchanged when it fits.
    Q_INVOKABLE QString elideMiddle(const QString& text, const QFont& font, double width, int maxLines) const;

    // The image sources of the painted pictures (see ViewImageProvider).
    Q_INVOKABLE QString kindIconSource(const QString& kind, double size, bool dark, double scale) const;
    // The picture of an application's icon (a name in the icon theme, or an
    // absolute path) at `size` points and `scale` pixels per point; empty
    // when the theme has no such icon.
    Q_INVOKABLE QString appIconSource(const QString& icon, double size, double scale) const;
    // The same for a FileItem's application icon; empty for other files.
    Q_INVOKABLE QString fileIconSource(const QVariant& file, double size, double scale) const;
    Q_INVOKABLE double kindIconMargin(double size) const;
    Q_INVOKABLE QString cardShadowSource(double cornerRadius, double blurRadius, double opacity) const;
    // The same shadow in `color` (its opacity given apart): a glow.
    Q_INVOKABLE QString glowSource(double cornerRadius, double blurRadius, double opacity, const QColor& color) const;
    Q_INVOKABLE int cardShadowBorder(double cornerRadius, double blurRadius) const;
    // Points a card's shadow reaches beyond its edge.
    Q_INVOKABLE double cardShadowReach(double blurRadius) const;
    Q_INVOKABLE QString dragImageSource(const QString& kind, double tileSize, bool dark,
                                        const QString& path) const;

    // The text colour that reads best on a fill of `background`: the dark
    // ink or white, whichever contrasts more.
    Q_INVOKABLE QColor textOn(const QColor& background) const;

    // What a dragged file offers: its file URL as a URI list.
    Q_INVOKABLE QString uriList(const QString& path) const;

    // The context menu of `files` (FileItem values), Quick Look paging
    // through `context`; owned by QML.
    Q_INVOKABLE FileContextMenu* contextMenu(const QVariantList& files, const QVariantList& context);
    // Opens the files (FileItem values) in their default applications
    // through the root model's file actions: a double click on a tile or row.
    Q_INVOKABLE void open(const QVariantList& files);
    // Scrolls the views around `item` until it is in sight: a row chosen
    // with the arrow keys, where the keys stay on the list around it.
    Q_INVOKABLE void bringIntoSight(QQuickItem* item) const;

signals:
    void firstFrameShownChanged();

private:
    FileActions* actions_;
    bool firstFrameShown_ = true;
    mutable QHash<QString, QString> elided_;
    ThumbnailCache thumbnails_;
};
