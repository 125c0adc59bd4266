/*
 * Follows the root model's preview request and turns it into what the Quick Look panel shows.
 * follow() copies the requested file, list and index; when the file itself changes it resets the
 * content to "loading" and reads the file on the preview pool with the static read(), whose result
 * comes back through setContent(). Each library revision starts checkForVanished(), a background
 * look for names gone from the disk, and dropVanished() writes the pruned list, and if needed a
 * new file or no file, back into the root model. QuickLookImageProvider takes apart the ids that
 * pictureSource() and pageSource() build and draws pictures through ThumbnailReaders and PDF pages
 * through the extractor's helpers.
 */
#include "QuickLookModel.h"

#include "app/AppModel.h"
#include "index/FileKind.h"
#include "index/HeaderFacts.h"
#include "index/IndexingStatus.h"
#include "index/IsolatedExtractor.h"
#include "platform/FileStatus.h"
#include "platform/NativePath.h"
#include "platform/RegularFile.h"
#include "platform/ThumbnailReaders.h"
#include "views/Formatters.h"
#include "views/QmlSingleton.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {
// The id prefixes that pictureSource() and pageSource() write and requestImage() matches; both
// sides must keep using the same strings.
const QString kPicture = QStringLiteral("picture/");
const QString kPage = QStringLiteral("pdf/");

// Any type derived from text/plain counts, as well as any type whose name is in the text/ family.
bool isText(const QMimeType& type)
{
    return type.inherits(QStringLiteral("text/plain")) || type.name().startsWith(QLatin1String("text/"));
}

// Contents are read through RegularFile: a link put in the file's place is not
// followed, and a FIFO is never opened (reading one would block, and quitting
// would wait for it).
bool isReadablePicture(const QString& path, const QMimeType& type)
{
    // Only image/ types qualify. HEIF is accepted by its path alone, because requestImage() draws
    // it through ThumbnailReaders rather than probing it with QImageReader here.
    if (!type.name().startsWith(QLatin1String("image/")))
        return false;
    if (ThumbnailReaders::isHeif(path))
        return true;
    const std::optional<RegularFile> file = RegularFile::open(path);
    QFile device;
    // DontCloseHandle leaves the descriptor to `file`, which outlives `device` in this scope. An
    // empty format from the probe means no Qt image plug-in recognises the bytes.
    if (!file || !device.open(file->fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    return !QImageReader::imageFormat(&device).isEmpty();
}

// The beginning of a text file as text, cut at a character boundary; none
// when it is no regular file that can be read.
std::optional<std::pair<QString, bool>> readText(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    // Reading one byte past the limit shows whether the file is longer. A 300 KiB file gives
    // 262,145 bytes, so cut is true and 262,144 are decoded; a file of exactly 262,144 bytes is
    // read whole with cut false.
    const std::optional<QByteArray> read = file->read(0, QuickLookModel::textLimit + 1);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;
    const bool cut = bytes.size() > QuickLookModel::textLimit;
    // Invalid UTF-8 is decoded into replacement marks rather than failing, so any readable file
    // yields text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(cut ? bytes.left(QuickLookModel::textLimit) : bytes);
    // A cut in the middle of a character leaves a replacement mark at the end.
    if (cut && text.endsWith(QChar::ReplacementCharacter))
        text.chop(1);
    return std::pair{text, cut};
}
} // namespace

QuickLookModel::QuickLookModel(AppModel& app, QObject* parent) : QObject(parent), app_(app)
{
    // follow() runs for a new file, for a new list, and once more below, so a model made while a
    // preview is already requested starts on that file.
    connect(&app_, &AppModel::previewURLChanged, this, &QuickLookModel::follow);
    connect(&app_, &AppModel::previewURLsChanged, this, &QuickLookModel::follow);
    // A library change is only a hint: the check still asks the disk about every shown file.
    connect(&app_.indexing(), &IndexingStatus::revisionChanged, this, &QuickLookModel::checkForVanished);
    follow();
}

QuickLookModel* QuickLookModel::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<QuickLookModel>(engine);
}

QuickLookModel::~QuickLookModel()
{
    // Both tasks are cancelled and waited for before the members go, so no completion that
    // captured `this` runs on a destroyed model.
    checking_.cancel();
    checking_.wait();
    reading_.cancel();
    reading_.wait();
}

QString QuickLookModel::path() const
{
    return NativePath::fromFileUrl(url_);
}

QString QuickLookModel::name() const
{
    return NativePath::displayed(QFileInfo(path()).fileName());
}

void QuickLookModel::follow()
{
    const QUrl url = app_.previewURLValue();
    const QList<QUrl>& urls = app_.previewURLs();
    // Index is -1 when nothing is previewed or the file is not in the list, which makes canGoBack
    // and canGoForward both false.
    const int index = url.isEmpty() ? -1 : int(urls.indexOf(url));
    const bool fileChangedNow = url != url_;
    // When only the list or the index moved, fileChanged is still emitted but the content is kept
    // and nothing is read again.
    if (!fileChangedNow && urls == urls_ && index == index_)
        return;
    url_ = url;
    urls_ = urls;
    index_ = index;
    if (fileChangedNow) {
        reading_.cancel();
        // Clearing the content first keeps the previous file's text or pages from showing while
        // the new one is read. A closed panel gets an empty kind.
        setContent(Content{url_.isEmpty() ? QString() : QStringLiteral("loading"), {}, {}, {}, false, 0, 0});
        if (!url_.isEmpty()) {
            const QString file = path();
            // The path is captured by value and read() is static, so the worker never touches the
            // model. A cancelled or failed read leaves "loading" in place.
            reading_.start(
                this, [file](const CancellationToken&) { return read(file); },
                [this](TaskOutcome<Content>& outcome) {
                    if (outcome.ok())
                        setContent(outcome.get());
                },
                TaskPools::preview());
        }
    }
    emit fileChanged();
}

void QuickLookModel::setContent(const Content& content)
{
    // Assigning identical content emits no contentChanged, so bindings re-evaluate only on a real
    // change.
    if (content == content_)
        return;
    content_ = content;
    emit contentChanged();
}

QList<QUrl> QuickLookModel::shownURLs() const
{
    QList<QUrl> urls = urls_;
    if (!urls.contains(url_))
        urls.append(url_);
    return urls;
}

void QuickLookModel::checkForVanished()
{
    // A closed panel has nothing to check, so library changes then cost no disk access.
    if (!isOpen())
        return;
    const QList<QUrl> urls = shownURLs();
    checking_.start(
        this,
        [urls](const CancellationToken& cancelled) {
            QList<QUrl> gone;
            for (const QUrl& url : urls) {
                cancelled.throwIfCancelled();
                // FileStatus::of reports its failure through `error`, which the test below reads.
                int error = 0;
                // Only a name that is no longer there: a folder that can't be
                // read for a moment keeps its files.
                if (!FileStatus::of(NativePath::fromFileUrl(url), &error) && (error == ENOENT || error == ENOTDIR))
                    gone.append(url);
            }
            return gone;
        },
        [this, urls](TaskOutcome<QList<QUrl>>& outcome) {
            // A list that changed meanwhile gets a look of its own at the next change.
            if (outcome.ok() && shownURLs() == urls)
                dropVanished(outcome.get());
        },
        TaskPools::preview());
}

void QuickLookModel::dropVanished(const QList<QUrl>& gone)
{
    // An empty result changes nothing, so the root model sees no write.
    if (gone.isEmpty())
        return;
    const QSet<QUrl> vanished(gone.cbegin(), gone.cend());
    QList<QUrl> kept;
    for (const QUrl& url : std::as_const(urls_))
        if (!vanished.contains(url))
            kept.append(url);
    // The next surviving file is searched forward first, then backward. With [a,b,c,d] showing b
    // and {b,c} gone, d is shown; with {b,c,d} gone, a is shown. With all gone, or the shown file
    // outside the list (index -1), nothing is found and the panel closes.
    if (vanished.contains(url_)) {
        // The next file of the list still there, else the nearest before it.
        std::optional<QUrl> next;
        for (qsizetype i = index_ + 1; index_ >= 0 && i < urls_.size() && !next; ++i)
            if (!vanished.contains(urls_[i]))
                next = urls_[i];
        for (qsizetype i = index_ - 1; i >= 0 && !next; --i)
            if (!vanished.contains(urls_[i]))
                next = urls_[i];
        if (!next) {
            // The panel is closed first, then the list is set to what survived, which may be
            // empty.
            close();
            app_.setPreviewURLs(kept);
            return;
        }
        // pagePreview() is called before the pruned list is stored, so both writes pass through
        // follow().
        app_.pagePreview(*next);
    }
    app_.setPreviewURLs(kept);
}

QuickLookModel::Content QuickLookModel::read(const QString& path)
{
    return read(path, IsolatedExtractor::previews());
}

QuickLookModel::Content QuickLookModel::read(const QString& path, IsolatedExtractor& pdfs)
{
    Content content;
    const QFileInfo info(path);
    // An empty path counts as missing without asking the disk.
    const std::optional<FileStatus> status = path.isEmpty() ? std::nullopt : FileStatus::of(path);
    if (!status) {
        content.previewKind = QStringLiteral("missing");
        content.fileKind = QStringLiteral("other");
        return content;
    }
    // A link, a FIFO, a socket or a device: nothing of it, nor of what a link
    // points to, is read.
    if (status->type == FileType::SymbolicLink || status->type == FileType::Other) {
        content.previewKind = QStringLiteral("other");
        content.fileKind = QStringLiteral("other");
        return content;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    content.fileKind = FileKinds::toString(FileKinds::fromContentType(type.name()));
    const bool folder = status->type == FileType::Directory;
    // Files get the type's description and their size joined by a middle dot; folders get the
    // description alone.
    content.detail = folder ? type.comment()
                            : type.comment() + QStringLiteral(" \u00b7 ") + Formatters::fileSize(status->size);
    if (folder) {
        content.previewKind = QStringLiteral("other");
    } else if (type.inherits(QStringLiteral("application/pdf"))) {
        // A PDF whose page count is unknown or zero falls back to "other".
        const std::optional<int> pages = pdfs.pdfPageCount(path);
        if (pages && *pages > 0) {
            content.previewKind = QStringLiteral("pdf");
            content.pageCount = *pages;
        } else {
            content.previewKind = QStringLiteral("other");
        }
    } else if (isReadablePicture(path, type)) {
        content.previewKind = QStringLiteral("image");
    } else if (isText(type)) {
        if (std::optional<std::pair<QString, bool>> text = readText(path)) {
            content.previewKind = QStringLiteral("text");
            content.text = std::move(text->first);
            content.textCut = text->second;
        } else {
            content.previewKind = QStringLiteral("other");
        }
    } else if (type.name().startsWith(QLatin1String("audio/")) ||
               type.name().startsWith(QLatin1String("video/"))) {
        content.previewKind = QStringLiteral("media");
        // The player finds no length in some clips (Qt 6.4's looks at the
        // streams', and a WebM tells only the whole file's): the headers,
        // read in a helper as the library reads them, stand in.
        const FileKind named = FileKinds::fromContentType(type.name());
        const std::optional<HeaderFacts> facts = pdfs.readHeaders(path, named, false);
        // Only a finite, positive length is kept; otherwise duration stays 0, which the property
        // documents as unknown.
        if (facts && facts->duration && std::isfinite(*facts->duration) && *facts->duration > 0)
            content.duration = *facts->duration;
        // A movie file that holds sound alone (a voice recorded as WebM) is
        // a sound, as the library lists it, and is described as one.
        if (const FileKind told = facts ? kindTold(named, *facts) : named; told != named) {
            content.fileKind = FileKinds::toString(told);
            const QMimeType sound =
                QMimeDatabase().mimeTypeForName(QStringLiteral("audio/") + type.name().section(QLatin1Char('/'), 1));
            if (sound.isValid())
                content.detail = sound.comment() + QStringLiteral(" \u00b7 ") + Formatters::fileSize(status->size);
        }
    } else {
        content.previewKind = QStringLiteral("other");
    }
    return content;
}

void QuickLookModel::goForward()
{
    // The guard keeps index_ + 1 within the list; paging goes through the root model, which calls
    // back into follow().
    if (canGoForward())
        app_.pagePreview(urls_[index_ + 1]);
}

void QuickLookModel::goBack()
{
    if (canGoBack())
        app_.pagePreview(urls_[index_ - 1]);
}

void QuickLookModel::close()
{
    // The panel closes through the root model; follow() then sees the empty URL and clears the
    // content.
    app_.setPreviewURL(std::nullopt);
}

QString QuickLookModel::pictureSource() const
{
    if (path().isEmpty())
        return {};
    // The whole path is percent-encoded, slashes included, so "/a b.png" becomes
    // "picture/%2Fa%20b.png" and the id holds no further slash.
    return QStringLiteral("image://quicklook/") + kPicture +
           QString::fromLatin1(QUrl::toPercentEncoding(path()));
}

QString QuickLookModel::pageSource(int page) const
{
    if (path().isEmpty() || page < 0)
        return {};
    // The page comes before the encoded path: page 2 gives "pdf/2/%2F…", so the first slash after
    // the prefix ends the page number.
    return QStringLiteral("image://quicklook/") + kPage + QString::number(page) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(path()));
}

QuickLookImageProvider::QuickLookImageProvider() : QuickLookImageProvider(IsolatedExtractor::previews()) {}

QuickLookImageProvider::QuickLookImageProvider(IsolatedExtractor& pdfs)
    : QQuickImageProvider(QQuickImageProvider::Image), pdfs_(pdfs)
{
    // Without an application instance nothing is connected, and the token is never cancelled this
    // way.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit,
                         [quitting = quitting_] { quitting.cancel(); });
}

QImage QuickLookImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The larger requested side sets the edge, capped at ThumbnailReaders::kMaxEdge: 800 × 600
    // gives 800, and no requested size gives 1600 (or the cap if that is lower).
    int edge = std::max(requestedSize.width(), requestedSize.height());
    edge = std::min(edge > 0 ? edge : 1600, ThumbnailReaders::kMaxEdge);
    QImage image;
    if (id.startsWith(kPicture)) {
        const QString path = QUrl::fromPercentEncoding(id.mid(kPicture.size()).toUtf8());
        image = ThumbnailReaders::picture(path, edge).value_or(QImage());
    } else if (id.startsWith(kPage)) {
        const QString rest = id.mid(kPage.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        bool ok = false;
        // A missing slash, an empty or non-numeric page, or a negative page leaves the image null.
        const int page = slash > 0 ? rest.left(slash).toInt(&ok) : -1;
        if (ok && page >= 0) {
            const QString path = QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8());
            try {
                image = pdfs_.pdfPage(path, page, edge, &quitting_).value_or(QImage());
            } catch (const TaskCancelled&) {
                image = QImage();
            }
        }
    }
    if (size)
        *size = image.size();
    return image;
}
