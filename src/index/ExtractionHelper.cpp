#include "ExtractionHelper.h"

#include "ContentTypes.h"

#include "platform/FileStatus.h"
#include "platform/ImageReading.h"
#include "platform/MediaProbe.h"
#include "platform/PdfDocument.h"
#include "platform/RichTextImport.h"
#include "platform/ThumbnailReaders.h"
#include "platform/WorkCutShort.h"
#include "platform/WorkerServer.h"

#include <QCborArray>
#include <QCborValue>
#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
const QString kOp = QStringLiteral("op");
const QString kPath = QStringLiteral("path");
const QString kExt = QStringLiteral("ext");
const QString kUti = QStringLiteral("uti");
const QString kKind = QStringLiteral("kind");
const QString kSize = QStringLiteral("size");
const QString kScreenshot = QStringLiteral("isScreenshot");
const QString kPDF = QStringLiteral("pdf");
const QString kFound = QStringLiteral("found");
const QString kText = QStringLiteral("text");
const QString kPages = QStringLiteral("pages");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kDuration = QStringLiteral("duration");
const QString kError = QStringLiteral("error");
const QString kPage = QStringLiteral("page");
const QString kEdge = QStringLiteral("edge");
const QString kPixels = QStringLiteral("pixels");
const QString kItems = QStringLiteral("items");
const QString kCutShort = QStringLiteral("cutShort");

void putIfPresent(QCborMap& map, const QString& key, const std::optional<int64_t>& value)
{
    if (value)
        map.insert(key, qint64(*value));
}

void putIfPresent(QCborMap& map, const QString& key, const std::optional<double>& value)
{
    if (value)
        map.insert(key, *value);
}

void putIfPresent(QCborMap& map, const QString& key, const std::optional<QString>& value)
{
    if (value)
        map.insert(key, *value);
}

std::optional<int64_t> integerAt(const QCborMap& map, const QString& key)
{
    const QCborValue value = map.value(key);
    if (!value.isInteger())
        return std::nullopt;
    return value.toInteger();
}

std::optional<double> doubleAt(const QCborMap& map, const QString& key)
{
    const QCborValue value = map.value(key);
    if (!value.isDouble() && !value.isInteger())
        return std::nullopt;
    return value.toDouble();
}

// Memory the helper may take: enough for the largest picture decoded, a
// recognition engine and a PDF page, not enough to take the machine down.
constexpr int64_t kMemoryLimit = 4LL * 1024 * 1024 * 1024;
} // namespace

QCborMap ExtractionHelper::extractRequest(const FileRecord& record)
{
    QCborMap request{{kOp, QStringLiteral("extract")},
                     {kPath, record.path},
                     {kExt, record.ext},
                     {kKind, FileKinds::toString(record.kind)},
                     {kSize, qint64(record.size)},
                     {kScreenshot, record.isScreenshot}};
    putIfPresent(request, kUti, record.uti);
    return request;
}

QCborMap ExtractionHelper::headersRequest(const QString& path, FileKind kind, bool isPDF)
{
    return QCborMap{
        {kOp, QStringLiteral("headers")}, {kPath, path}, {kKind, FileKinds::toString(kind)}, {kPDF, isPDF}};
}

QCborMap ExtractionHelper::pdfPagesRequest(const QString& path)
{
    return QCborMap{{kOp, QStringLiteral("pdfPages")}, {kPath, path}};
}

QCborMap ExtractionHelper::pdfPageRequest(const QString& path, int page, int maxEdge)
{
    return QCborMap{{kOp, QStringLiteral("pdfPage")}, {kPath, path}, {kPage, page}, {kEdge, maxEdge}};
}

QCborMap ExtractionHelper::headersRequest(const QList<HeaderRequest>& files)
{
    QCborArray items;
    for (const HeaderRequest& file : files)
        items.append(
            QCborMap{{kPath, file.path}, {kKind, FileKinds::toString(file.kind)}, {kPDF, file.isPDF}});
    return QCborMap{{kOp, QStringLiteral("headersMany")}, {kItems, items}};
}

HeaderFacts ExtractionHelper::readHeaders(const QString& path, FileKind kind, bool isPDF)
{
    HeaderFacts facts;
    // Gigabytes of nothing hold no headers worth their reading.
    if (const std::optional<FileStatus> status = FileStatus::of(path); !status || status->isMostlyHoles())
        return facts;
    switch (kind) {
    case FileKind::Image:
        if (const std::optional<QSize> size = ImageReading::pixelSize(path)) {
            facts.width = size->width();
            facts.height = size->height();
        }
        break;
    case FileKind::Video:
    case FileKind::Audio:
        if (const std::optional<MediaFacts> media = MediaProbe::probe(path)) {
            facts.duration = media->duration;
            if (kind == FileKind::Video) {
                facts.width = media->width;
                facts.height = media->height;
            }
        }
        break;
    case FileKind::Document:
        // The page tree's root tells the count; the document is not parsed.
        if (isPDF)
            if (const std::optional<int> pages = PdfDocument::pageCountOf(path))
                facts.pages = *pages;
        break;
    case FileKind::Archive:
    case FileKind::App:
    case FileKind::Other:
        break;
    }
    return facts;
}

QCborMap ExtractionHelper::handle(const QCborMap& request)
{
    const QString op = request.value(kOp).toString();
    if (op == QLatin1String("extract")) {
        FileRecord record;
        record.path = request.value(kPath).toString();
        record.name = record.path.section(QLatin1Char('/'), -1);
        record.ext = request.value(kExt).toString();
        if (request.contains(kUti))
            record.uti = request.value(kUti).toString();
        record.kind = FileKinds::fromString(request.value(kKind).toString()).value_or(FileKind::Other);
        record.size = request.value(kSize).toInteger();
        record.isScreenshot = request.value(kScreenshot).toBool();
        const WorkCutShort::Watch watch;
        const std::optional<ExtractedText> extracted = ContentExtractor::extract(record);
        // What a reader stopped at its limit left says nothing of the file.
        if (watch.cutShort())
            return QCborMap{{kCutShort, true}};
        QCborMap reply{{kFound, bool(extracted)}};
        if (extracted) {
            reply.insert(kText, extracted->text);
            putIfPresent(reply, kPages, extracted->pages);
        }
        // A picture's size and a PDF's pages go with its text: the walk no
        // longer reads them (a PDF's reader gave its count already).
        const bool isPDF = record.kind == FileKind::Document &&
                           ((record.uti && ContentTypes::isPDF(*record.uti)) || record.ext == QLatin1String("pdf"));
        if (record.kind == FileKind::Image || (isPDF && !reply.contains(kPages))) {
            const HeaderFacts facts = readHeaders(record.path, record.kind, isPDF);
            putIfPresent(reply, kWidth, facts.width);
            putIfPresent(reply, kHeight, facts.height);
            putIfPresent(reply, kPages, facts.pages);
        }
        return reply;
    }
    const auto headers = [](const QCborMap& item) {
        const FileKind kind = FileKinds::fromString(item.value(kKind).toString()).value_or(FileKind::Other);
        const HeaderFacts facts = readHeaders(item.value(kPath).toString(), kind, item.value(kPDF).toBool());
        QCborMap reply;
        putIfPresent(reply, kWidth, facts.width);
        putIfPresent(reply, kHeight, facts.height);
        putIfPresent(reply, kDuration, facts.duration);
        putIfPresent(reply, kPages, facts.pages);
        return reply;
    };
    if (op == QLatin1String("headers"))
        return headers(request);
    if (op == QLatin1String("headersMany")) {
        QCborArray replies;
        for (const QCborValue& item : request.value(kItems).toArray())
            replies.append(headers(item.toMap()));
        return QCborMap{{kItems, replies}};
    }
    if (op == QLatin1String("pdfPages")) {
        QCborMap reply;
        const std::optional<PdfDocument> document = PdfDocument::open(request.value(kPath).toString());
        if (document && !document->isLocked()) {
            if (const std::optional<int> pages = document->pageCount())
                reply.insert(kPages, *pages);
        }
        return reply;
    }
    if (op == QLatin1String("pdfPage")) {
        const std::optional<QImage> page = ThumbnailReaders::pdfPage(
            request.value(kPath).toString(),
            int(std::clamp<qint64>(request.value(kPage).toInteger(), -1, INT_MAX)),
            int(std::clamp<qint64>(request.value(kEdge).toInteger(), 1, ThumbnailReaders::kMaxEdge)));
        if (!page || page->isNull())
            return QCborMap();
        const QImage pixels = page->convertToFormat(QImage::Format_ARGB32);
        QByteArray bytes;
        bytes.reserve(qsizetype(pixels.width()) * 4 * pixels.height());
        for (int y = 0; y < pixels.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)),
                         qsizetype(pixels.width()) * 4);
        return QCborMap{{kWidth, pixels.width()}, {kHeight, pixels.height()}, {kPixels, bytes}};
    }
    return QCborMap{{kError, QStringLiteral("unknown request")}};
}

std::optional<std::optional<ExtractedText>> ExtractionHelper::extractReply(const QCborMap& reply)
{
    if (reply.value(kCutShort).toBool())
        return std::nullopt;
    if (!reply.value(kFound).isBool())
        return std::nullopt;
    if (!reply.value(kFound).toBool())
        return std::optional<ExtractedText>();
    if (!reply.value(kText).isString())
        return std::nullopt;
    return std::optional<ExtractedText>(
        ExtractedText{reply.value(kText).toString(), integerAt(reply, kPages)});
}

std::optional<HeaderFacts> ExtractionHelper::extractedHeaders(const QCborMap& reply)
{
    if (!reply.value(kFound).isBool())
        return std::nullopt;
    HeaderFacts facts;
    facts.width = integerAt(reply, kWidth);
    facts.height = integerAt(reply, kHeight);
    facts.pages = integerAt(reply, kPages);
    return facts;
}

std::optional<QList<HeaderFacts>> ExtractionHelper::headersReply(const QCborMap& reply, qsizetype count)
{
    const QCborArray items = reply.value(kItems).toArray();
    if (reply.contains(kError) || items.size() != count)
        return std::nullopt;
    QList<HeaderFacts> facts;
    facts.reserve(count);
    for (const QCborValue& item : items) {
        if (!item.isMap())
            return std::nullopt;
        facts.append(*headersReply(item.toMap()));
    }
    return facts;
}

std::optional<HeaderFacts> ExtractionHelper::headersReply(const QCborMap& reply)
{
    if (reply.contains(kError))
        return std::nullopt;
    HeaderFacts facts;
    facts.width = integerAt(reply, kWidth);
    facts.height = integerAt(reply, kHeight);
    facts.duration = doubleAt(reply, kDuration);
    facts.pages = integerAt(reply, kPages);
    return facts;
}

std::optional<int> ExtractionHelper::pdfPagesReply(const QCborMap& reply)
{
    const std::optional<int64_t> pages = integerAt(reply, kPages);
    if (!pages || *pages < 1 || *pages > INT_MAX)
        return std::nullopt;
    return int(*pages);
}

std::optional<QImage> ExtractionHelper::pdfPageReply(const QCborMap& reply)
{
    const std::optional<int64_t> width = integerAt(reply, kWidth);
    const std::optional<int64_t> height = integerAt(reply, kHeight);
    const QByteArray pixels = reply.value(kPixels).toByteArray();
    if (!width || !height || *width < 1 || *height < 1 || *width > ThumbnailReaders::kMaxEdge ||
        *height > ThumbnailReaders::kMaxEdge || pixels.size() != *width * *height * 4)
        return std::nullopt;
    QImage image(int(*width), int(*height), QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    const qsizetype row = qsizetype(*width) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + row * y, size_t(row));
    return image;
}

int ExtractionHelper::run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Helpers killed while they ran left their temporary files behind.
    RichTextImport::removeLeftovers();
    WorkerServer::Options options;
    options.memoryLimitBytes = kMemoryLimit;
    // The caller passes its own time limit; past it (and a grace) this
    // process ends itself should the caller fail to.
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--request-limit-ms"));
    if (at >= 0 && at + 1 < arguments.size())
        options.requestLimit = std::chrono::milliseconds(arguments[at + 1].toLongLong());
    const qsizetype work = arguments.indexOf(QStringLiteral("--reader-work-ms"));
    if (work >= 0 && work + 1 < arguments.size())
        ContentExtractor::setReaderWork(std::chrono::milliseconds(arguments[work + 1].toLongLong()));
    return WorkerServer::run(handle, options);
}
