/*
 * Answers the requests of the extraction helper process: run reads limits from the command line
 * and hands handle to WorkerServer, which passes it each request as a CBOR map. handle dispatches
 * on the op field: "extract" pulls text through ContentExtractor and adds header facts for
 * pictures and for PDFs whose reader gave no page count; "headers" and "headersMany" read sizes,
 * durations and page counts through readHeaders; "pdfPages" counts the pages of an unlocked PDF;
 * "pdfPage" renders one page as raw ARGB32 bytes. Any other op gets a reply carrying only an
 * error.
 */
#include "ExtractionHelper.h"

#include "ContentTypes.h"
#include "ExtractionMessages.h"

#include "platform/FileStatus.h"
#include "platform/ImageReading.h"
#include "platform/MediaProbe.h"
#include "platform/PdfDocument.h"
#include "platform/RichTextImport.h"
#include "platform/TextRecognizer.h"
#include "platform/ThumbnailReaders.h"
#include "platform/WorkCutShort.h"
#include "platform/WorkerServer.h"

#include <QCborArray>
#include <QCborValue>
#include <QCoreApplication>

#include <algorithm>
#include <climits>

using namespace ExtractionMessages::Field;
using ExtractionMessages::putIfPresent;

namespace {
// Memory the helper may take: enough for the largest picture decoded, a
// recognition engine and a PDF page, not enough to take the machine down.
constexpr int64_t kMemoryLimit = 4LL * 1024 * 1024 * 1024;
} // namespace

HeaderFacts ExtractionHelper::readHeaders(const QString& path, FileKind kind, bool isPDF)
{
    HeaderFacts facts;
    // Gigabytes of nothing hold no headers worth their reading.
    if (const std::optional<FileStatus> status = FileStatus::of(path); !status || status->isMostlyHoles())
        return facts;
    switch (kind) {
    case FileKind::Image:
        // Each field is set only when its reader succeeds; putIfPresent then leaves unset fields
        // out of the reply.
        if (const std::optional<QSize> size = ImageReading::pixelSize(path)) {
            facts.width = size->width();
            facts.height = size->height();
        }
        break;
    case FileKind::Video:
    case FileKind::Audio:
        if (const std::optional<MediaFacts> media = MediaProbe::probe(path)) {
            facts.duration = media->duration;
            // Audio gets a duration only; width and height stay unset.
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
    // These kinds have no headers that are read.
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
        // The name is the last path segment; a path without a slash is its own name.
        record.name = record.path.section(QLatin1Char('/'), -1);
        record.ext = request.value(kExt).toString();
        if (request.contains(kUti))
            record.uti = request.value(kUti).toString();
        // A missing or unknown kind is treated as Other.
        record.kind = FileKinds::fromString(request.value(kKind).toString()).value_or(FileKind::Other);
        record.size = request.value(kSize).toInteger();
        record.isScreenshot = request.value(kScreenshot).toBool();
        const WorkCutShort::Watch watch;
        const std::optional<ExtractedText> extracted = ContentExtractor::extract(record);
        // What a reader stopped at its limit left says nothing of the file.
        if (watch.cutShort())
            return QCborMap{{kCutShort, true}};
        // The reply always carries found; text and pages are added only when extraction gave a
        // result.
        QCborMap reply{{kFound, bool(extracted)}};
        if (extracted) {
            reply.insert(kText, extracted->text);
            putIfPresent(reply, kPages, extracted->pages);
        }
        // A picture's size and a PDF's pages go with its text: the walk no
        // longer reads them (a PDF's reader gave its count already).
        const bool isPDF = record.kind == FileKind::Document &&
                           ((record.uti && ContentTypes::isPDF(*record.uti)) || record.ext == QLatin1String("pdf"));
        // A picture always has its headers read; a PDF only when extraction gave no page count,
        // e.g. a PDF whose reader reported 12 pages is not read again.
        if (record.kind == FileKind::Image || (isPDF && !reply.contains(kPages))) {
            const HeaderFacts facts = readHeaders(record.path, record.kind, isPDF);
            putIfPresent(reply, kWidth, facts.width);
            putIfPresent(reply, kHeight, facts.height);
            putIfPresent(reply, kPages, facts.pages);
        }
        return reply;
    }
    // Used by both header ops; the caller's PDF flag, not the extension, decides whether pages are
    // counted.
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
        // Each reply goes at the same index as its item; an item that is not a map reads as an
        // empty map.
        for (const QCborValue& item : request.value(kItems).toArray())
            replies.append(headers(item.toMap()));
        return QCborMap{{kItems, replies}};
    }
    if (op == QLatin1String("pdfPages")) {
        QCborMap reply;
        const std::optional<PdfDocument> document = PdfDocument::open(request.value(kPath).toString());
        // A document that fails to open or is locked gets an empty reply.
        if (document && !document->isLocked()) {
            if (const std::optional<int> pages = document->pageCount())
                reply.insert(kPages, *pages);
        }
        return reply;
    }
    if (op == QLatin1String("pdfPage")) {
        // The page is clamped to -1 through INT_MAX and the edge to 1 through kMaxEdge, so an edge
        // of 0 becomes 1 and an oversized one becomes kMaxEdge.
        const std::optional<QImage> page = ThumbnailReaders::pdfPage(
            request.value(kPath).toString(),
            int(std::clamp<qint64>(request.value(kPage).toInteger(), -1, INT_MAX)),
            int(std::clamp<qint64>(request.value(kEdge).toInteger(), 1, ThumbnailReaders::kMaxEdge)));
        if (!page || page->isNull())
            return QCborMap();
        // Exactly width × 4 bytes of each row are copied, whatever the image's row stride, so the
        // pixels are tightly packed: a 3×2 page gives 24 bytes.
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
    // A flag without a value that follows it is ignored and the default stays; a value that is not
    // a number reads as 0.
    const qsizetype at = arguments.indexOf(QStringLiteral("--request-limit-ms"));
    if (at >= 0 && at + 1 < arguments.size())
        options.requestLimit = std::chrono::milliseconds(arguments[at + 1].toLongLong());
    const qsizetype work = arguments.indexOf(QStringLiteral("--reader-work-ms"));
    if (work >= 0 && work + 1 < arguments.size())
        ContentExtractor::setReaderWork(std::chrono::milliseconds(arguments[work + 1].toLongLong()));
    const qsizetype helping = arguments.indexOf(QStringLiteral("--recognition-helpers"));
    if (helping >= 0 && helping + 1 < arguments.size())
        TextRecognizer::setHelpingThreads(arguments[helping + 1].toInt());
    return WorkerServer::run(handle, options);
}
