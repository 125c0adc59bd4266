#pragma once

#include "platform/BackgroundTask.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppModel;
class QJSEngine;
class QQmlEngine;
class IsolatedExtractor;

// The Quick Look panel's state: the file the root model asks to preview
// (`previewURL`), what kind of preview it gets, and its place in the list
// it pages through (`previewURLs`). The panel is open exactly while the root
// model holds a preview URL; paging writes the shown file back into it and
// closing clears it. What a preview needs from the disk (the content type,
// a text file's beginning, a PDF's page count, a clip's length) is read in
// the background. Files that leave the disk while it is open (each change
// of the library is a hint) leave its list; when the shown one goes, the
// next one left is shown, and with none left the panel closes.
// QML reads it as `QuickLook`. Main thread.
class QuickLookModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QuickLook)
    QML_SINGLETON
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY fileChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY fileChanged)
    Q_PROPERTY(QString path READ path NOTIFY fileChanged)
    Q_PROPERTY(QString name READ name NOTIFY fileChanged)
    Q_PROPERTY(int index READ index NOTIFY fileChanged)
    Q_PROPERTY(int count READ count NOTIFY fileChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY fileChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY fileChanged)
    // "loading", "image", "pdf", "text", "media", "other" or "missing".
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY contentChanged)
    // The library kind the file's icon is drawn for ("image", "document", …).
    Q_PROPERTY(QString fileKind READ fileKind NOTIFY contentChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    Q_PROPERTY(bool textCut READ textCut NOTIFY contentChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY contentChanged)
    // A sound's or movie's length in seconds as its headers tell; 0 when unknown.
    Q_PROPERTY(double duration READ duration NOTIFY contentChanged)

public:
    // The most of a text file a preview reads.
    static constexpr qint64 textLimit = 256 * 1024;

    explicit QuickLookModel(AppModel& app, QObject* parent = nullptr);
    ~QuickLookModel() override;
    // The one given to the engine (OndrelApp).
    static QuickLookModel* create(QQmlEngine* engine, QJSEngine*);

    bool isOpen() const { return !url_.isEmpty(); }
    QUrl url() const { return url_; }
    QString path() const;
    QString name() const;
    int index() const { return index_; }
    int count() const { return int(urls_.size()); }
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ >= 0 && index_ + 1 < urls_.size(); }
    const QString& previewKind() const { return content_.previewKind; }
    const QString& fileKind() const { return content_.fileKind; }
    const QString& detail() const { return content_.detail; }
    const QString& text() const { return content_.text; }
    bool textCut() const { return content_.textCut; }
    int pageCount() const { return content_.pageCount; }
    double duration() const { return content_.duration; }

    // Shows the next or previous file of the list.
    Q_INVOKABLE void goForward();
    Q_INVOKABLE void goBack();
    // Closes the panel: the root model's preview URL becomes none.
    Q_INVOKABLE void close();

    // The image sources of a picture and of one PDF page (see QuickLookImageProvider).
    Q_INVOKABLE QString pictureSource() const;
    Q_INVOKABLE QString pageSource(int page) const;

    struct Content {
        QString previewKind;
        QString fileKind;
        QString detail;
        QString text;
        bool textCut = false;
        int pageCount = 0;
        double duration = 0;
        bool operator==(const Content& other) const = default;
    };
    // What a preview of the file at `path` shows; reads the disk. A PDF is
    // opened, and a clip's headers read, by `pdfs`' helpers (the previews'
    // by default), never here.
    static Content read(const QString& path);
    static Content read(const QString& path, IsolatedExtractor& pdfs);

signals:
    void fileChanged();
    void contentChanged();

private:
    void follow();
    void setContent(const Content& content);
    // Looks in the background for files of the list that left the disk.
    // The files paged through, with the one shown when it is not among them.
    QList<QUrl> shownURLs() const;
    void checkForVanished();
    void dropVanished(const QList<QUrl>& gone);

    AppModel& app_;
    QUrl url_;
    QList<QUrl> urls_;
    int index_ = -1;
    Content content_;
    // Last: destroyed first, so no reading outlives the model.
    LatestTask reading_;
    LatestTask checking_;
};

// Serves "image://quicklook/picture/<path>" (a picture, turned as stored,
// HEIF too) and "image://quicklook/pdf/<page>/<path>" (a PDF page on white,
// drawn by `pdfs`' helpers), the path percent-encoded, at most the requested
// size; a page that cannot be drawn is a null image.
class QuickLookImageProvider : public QQuickImageProvider {
public:
    QuickLookImageProvider();
    explicit QuickLookImageProvider(IsolatedExtractor& pdfs);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    IsolatedExtractor& pdfs_;
    // Cancelled when the application is about to quit: a page still being
    // drawn in a helper must not hold the quit up.
    CancellationToken quitting_;
};
