#include "ContentExtractor.h"

#include "ContentTypes.h"

#include "platform/FileStatus.h"
#include "platform/ImageReading.h"
#include "platform/PdfDocument.h"
#include "platform/RegularFile.h"
#include "platform/RichTextImport.h"
#include "platform/TextRecognizer.h"
#include "platform/Unzip.h"
#include "platform/Utf8.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <atomic>

namespace {
// Office documents keep their text in XML that is several times its size;
// past this the rest of the text would be cut off anyway.
constexpr int64_t kLargestOfficeXML = 16 * 1024 * 1024;
// A preview picture larger than this is no preview.
constexpr int64_t kLargestPreview = 64 * 1024 * 1024;

QStringList entriesFor(const QString& ext)
{
    if (ext == QLatin1String("docx"))
        return {QStringLiteral("word/document.xml")};
    if (ext == QLatin1String("xlsx"))
        return {QStringLiteral("xl/sharedStrings.xml")};
    if (ext == QLatin1String("pptx"))
        return {QStringLiteral("ppt/slides/slide*.xml")};
    return {};
}

std::optional<RichTextImport::Format> importFormat(const QString& ext)
{
    if (ext == QLatin1String("rtf"))
        return RichTextImport::Format::RTF;
    if (ext == QLatin1String("rtfd"))
        return RichTextImport::Format::RTFD;
    if (ext == QLatin1String("doc"))
        return RichTextImport::Format::Word97;
    if (ext == QLatin1String("odt"))
        return RichTextImport::Format::OpenDocumentText;
    if (ext == QLatin1String("wordml"))
        return RichTextImport::Format::WordML;
    return std::nullopt;
}

// The preview picture of a Pages, Keynote or Numbers document: a file inside
// the package folder, or an entry of the single-file (zip) form.
std::optional<QByteArray> previewBytes(const QString& path)
{
    const std::optional<FileStatus> status = FileStatus::of(path);
    if (status && status->type == FileType::Directory) {
        for (const QString& inside :
             {QStringLiteral("preview.jpg"), QStringLiteral("QuickLook/Thumbnail.jpg")}) {
            const std::optional<RegularFile> file = RegularFile::openInside(path, inside);
            if (!file)
                continue;
            std::optional<QByteArray> bytes = file->read(0, kLargestPreview);
            if (bytes && !bytes->isEmpty())
                return bytes;
        }
        return std::nullopt;
    }
    BoundedProcess::Limits limits;
    limits.maxOutputBytes = kLargestPreview;
    const std::optional<Unzip::Output> output = Unzip::read(path, {QStringLiteral("preview.jpg")}, limits);
    if (!output || !output->complete)
        return std::nullopt;
    return output->bytes;
}

// The position just past the first `count` grapheme clusters, or -1 when the
// text has no more than `count` of them.
qsizetype positionAfterCharacters(const QString& text, qsizetype count)
{
    // No cluster is shorter than one code unit.
    if (text.size() <= count)
        return -1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        position = finder.toNextBoundary();
        if (position < 0 || position >= text.size())
            return -1;
        ++seen;
    }
    return position;
}
// Whether page `index` may be read, given what the pages read before it drew
// from (`contentLeft`, which this lowers). A page whose content cannot be
// measured is read: poppler alone then bounds it, under the helper's time limit.
bool withinContentBounds(const PdfDocument& document, int index, int64_t& contentLeft)
{
    const int64_t limit = std::min(ContentExtractor::kLargestPageContent, contentLeft);
    const std::optional<int64_t> content = document.pageContentSize(index, std::max<int64_t>(limit, 0));
    if (!content)
        return true;
    if (*content > limit)
        return false;
    contentLeft -= *content;
    return true;
}

std::atomic<int64_t> readerWorkMs{ContentExtractor::kRecognitionDeadline.count()};

std::optional<ExtractedText> importedText(const QString& path, RichTextImport::Format format)
{
    RichTextImport::Limits limits;
    limits.process = BoundedProcess::Limits::forWork(ContentExtractor::readerWork());
    // A little past the cap, so the cut below is what decides.
    limits.maxCharacters = ContentExtractor::kTextCap * 2;
    const std::optional<QString> text = RichTextImport::plainText(path, format, limits);
    if (!text)
        return std::nullopt;
    return ExtractedText{ContentExtractor::firstCharacters(*text, ContentExtractor::kTextCap), std::nullopt};
}
} // namespace

std::chrono::milliseconds ContentExtractor::readerWork()
{
    return std::chrono::milliseconds(readerWorkMs.load());
}

void ContentExtractor::setReaderWork(std::chrono::milliseconds work)
{
    readerWorkMs = std::max<int64_t>(1, work.count());
}

QString ContentExtractor::firstCharacters(const QString& text, qsizetype count)
{
    const qsizetype end = positionAfterCharacters(text, count);
    return end < 0 ? text : text.left(end);
}

bool ContentExtractor::hasMoreCharactersThan(const QString& text, qsizetype count)
{
    return positionAfterCharacters(text, count) >= 0;
}

std::optional<ExtractedText> ContentExtractor::extract(const FileRecord& record)
{
    // Gigabytes of nothing: whatever could be read would cost its whole size.
    if (const std::optional<FileStatus> status = FileStatus::of(record.path);
        status && status->isMostlyHoles())
        return std::nullopt;
    std::optional<QString> contentType;
    if (record.uti && ContentTypes::isKnown(*record.uti))
        contentType = record.uti;
    else
        contentType = ContentTypes::forExtension(record.ext);

    std::optional<ExtractedText> result;
    switch (record.kind) {
    case FileKind::Image: {
        if (record.size > kLargestImage)
            return std::nullopt;
        const bool fast = !(record.isScreenshot || record.ext == QLatin1String("png"));
        if (std::optional<QString> text = imageText(record.path, fast))
            result = ExtractedText{*text, std::nullopt};
        break;
    }
    case FileKind::Document:
        result = documentText(record.path, record.ext, contentType);
        if (!result)
            result = documentTextByContent(record.path, record.ext, contentType);
        break;
    case FileKind::Video:
    case FileKind::Audio:
    case FileKind::Archive:
    case FileKind::App:
    case FileKind::Other:
        break;
    }
    if (result)
        result->text = Utf8::withoutNul(std::move(result->text));
    return result;
}

std::optional<ExtractedText> ContentExtractor::documentText(const QString& path, const QString& ext,
                                                            const std::optional<QString>& contentType)
{
    if ((contentType && ContentTypes::isPDF(*contentType)) || ext == QLatin1String("pdf"))
        return pdfText(path);

    if (ext == QLatin1String("docx") || ext == QLatin1String("xlsx") || ext == QLatin1String("pptx"))
        return officeText(path, entriesFor(ext));

    if (ext == QLatin1String("pages") || ext == QLatin1String("key") || ext == QLatin1String("numbers")) {
        const std::optional<QByteArray> bytes = previewBytes(path);
        if (!bytes)
            return std::nullopt;
        const std::optional<QImage> picture = ImageReading::thumbnail(*bytes, 0);
        if (!picture)
            return std::nullopt;
        const std::optional<QString> text = recognizeText(*picture, false);
        if (!text)
            return std::nullopt;
        return ExtractedText{*text, std::nullopt};
    }

    if (const std::optional<RichTextImport::Format> format = importFormat(ext))
        return importedText(path, *format);

    if (ext == QLatin1String("html") || ext == QLatin1String("htm") || ext == QLatin1String("webarchive")) {
        const std::optional<QString> head = readTextHead(path);
        if (!head)
            return std::nullopt;
        return ExtractedText{firstCharacters(stripMarkup(*head), kTextCap), std::nullopt};
    }

    if (!contentType)
        return std::nullopt;
    if (ContentTypes::isText(*contentType)) {
        const std::optional<QString> head = readTextHead(path);
        if (!head)
            return std::nullopt;
        // Saved as RTF under a text name (a note renamed ".txt"): its
        // markup is no text of its own.
        if (head->startsWith(QLatin1String("{\\rtf")))
            return importedText(path, RichTextImport::Format::RTF);
        return ExtractedText{firstCharacters(*head, kTextCap), std::nullopt};
    }
    return std::nullopt;
}

std::optional<ExtractedText> ContentExtractor::documentTextByContent(const QString& path, const QString& ext,
                                                                     const std::optional<QString>& contentType)
{
    // A name can promise what the file is not: old read-me files named ".doc"
    // are plain text, and Word saves RTF under that name too. The first bytes
    // tell another type, and that type's reader gets its turn; the same
    // reader twice would only fail twice.
    // A name that gives no type has no reader to fail: such files are
    // judged by their bytes before they get here (ContentTypes::awaitsContent).
    if (!contentType)
        return std::nullopt;
    const std::optional<QByteArray> head = ContentTypes::headOf(path);
    if (!head || head->isEmpty())
        return std::nullopt;
    const std::optional<QString> told = ContentTypes::forData(*head);
    if (!told || told == contentType || !ContentTypes::isDocument(*told))
        return std::nullopt;
    const QString toldExt = ContentTypes::extensionFor(*told).value_or(QString());
    if (toldExt == ext)
        return std::nullopt;
    return documentText(path, toldExt, told);
}

std::optional<ExtractedText> ContentExtractor::pdfText(const QString& path)
{
    const std::optional<PdfDocument> document = PdfDocument::open(path);
    if (!document)
        return std::nullopt;
    const std::optional<int> count = document->pageCount();
    const std::optional<int64_t> pages = count ? std::optional<int64_t>(*count) : std::nullopt;
    if (document->isLocked())
        return ExtractedText{QString(), pages};

    QString text;
    const int last = std::min(count.value_or(0), kPDFPagesRead);
    int64_t contentLeft = kLargestDocumentContent;
    for (int index = 0; index < last; ++index) {
        if (!withinContentBounds(*document, index, contentLeft))
            continue;
        const std::optional<QString> page = document->pageText(index);
        if (page && !page->isEmpty()) {
            text += *page;
            text += QLatin1String("\n\n");
        }
        if (index + 1 < last && hasMoreCharactersThan(text, kTextCap))
            break;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.size() < kScannedPDFCharacters ||
        !hasMoreCharactersThan(trimmed, kScannedPDFCharacters - 1)) {
        // Too little text for a real text layer: a scan. What little there
        // was goes, whatever recognition finds.
        text = pdfOCR(path, kPagesRecognised);
    }
    return ExtractedText{firstCharacters(text, kTextCap), pages};
}

QString ContentExtractor::pdfOCR(const QString& path, int maxPages)
{
    const std::optional<PdfDocument> document = PdfDocument::open(path);
    if (!document || document->isLocked())
        return {};
    QString text;
    const int last = std::max(std::min(document->pageCount().value_or(0), maxPages), 1);
    int64_t contentLeft = kLargestDocumentContent;
    for (int number = 1; number <= last; ++number) {
        if (!withinContentBounds(*document, number - 1, contentLeft))
            continue;
        const std::optional<QSizeF> box = document->pageSize(number - 1);
        if (!box || !(box->width() > 0) || !(box->height() > 0))
            continue;
        const QImage bitmap = document->renderPage(number - 1, kRenderEdge);
        if (bitmap.isNull())
            continue;
        if (const std::optional<QString> page = recognizeText(bitmap, false)) {
            text += QLatin1String("\n\n");
            text += *page;
        }
    }
    return text;
}

std::optional<QString> ContentExtractor::imageText(const QString& path, bool fast)
{
    // Decoded straight to grey, as recognition reads it; for fast reading
    // also no larger than it reads.
    const std::optional<ImageReading::GreyPicture> picture =
        ImageReading::greyThumbnail(path, kThumbnailEdge, fast ? TextRecognizer::fastHeight : 0);
    if (!picture)
        return std::nullopt;
    if (picture->fullSize.width() < kSmallestWidth || picture->fullSize.height() < kSmallestHeight)
        return std::nullopt;
    return recognizeText(picture->image, fast);
}

std::optional<QString> ContentExtractor::recognizeText(const QImage& image, bool fast)
{
    TextRecognizer* engine =
        TextRecognizer::forCurrentThread(fast ? TextRecognizer::Mode::Fast : TextRecognizer::Mode::Accurate);
    if (!engine)
        return std::nullopt;
    const std::optional<QList<RecognizedLine>> lines = engine->recognize(image, readerWork());
    if (!lines)
        return std::nullopt;
    QStringList kept;
    for (const RecognizedLine& line : *lines) {
        if (line.confidence > kConfidenceFloor)
            kept.append(line.text);
    }
    QString text = kept.join(QLatin1Char('\n'));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> ContentExtractor::unzip(const QString& archive, const QStringList& entries)
{
    BoundedProcess::Limits limits;
    limits.maxOutputBytes = kLargestOfficeXML;
    std::optional<Unzip::Output> output = Unzip::read(archive, entries, limits);
    if (!output)
        return std::nullopt;
    return std::move(output->bytes);
}

std::optional<ExtractedText> ContentExtractor::officeText(const QString& path, const QStringList& entries)
{
    const std::optional<QByteArray> bytes = unzip(path, entries);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> xml = Utf8::decode(*bytes);
    if (!xml)
        return std::nullopt;
    return ExtractedText{firstCharacters(stripMarkup(*xml), kTextCap), std::nullopt};
}

QString ContentExtractor::stripMarkup(const QString& text)
{
    static const QLatin1String newlineTags[] = {
        QLatin1String("/w:p"), QLatin1String("/a:p"), QLatin1String("/si"),
        QLatin1String("/p"),   QLatin1String("br"),   QLatin1String("/div"),
        QLatin1String("/li"),  QLatin1String("/tr"),  QLatin1String("/h"),
    };
    static const QLatin1String tabTags[] = {QLatin1String("/td"), QLatin1String("w:tab")};
    QString out;
    out.reserve(text.size() / 2);
    QString tag;
    bool inTag = false;
    for (const QChar c : text) {
        if (!inTag) {
            if (c == QLatin1Char('<'))
                inTag = true;
            else
                out.append(c);
            continue;
        }
        if (c != QLatin1Char('>')) {
            tag.append(c);
            continue;
        }
        const QString lowered = tag.toLower();
        bool done = false;
        for (const QLatin1String& prefix : newlineTags) {
            if (lowered.startsWith(prefix)) {
                out.append(QLatin1Char('\n'));
                done = true;
                break;
            }
        }
        if (!done) {
            for (const QLatin1String& prefix : tabTags) {
                if (lowered.startsWith(prefix)) {
                    out.append(QLatin1Char('\t'));
                    break;
                }
            }
        }
        tag.clear();
        inTag = false;
    }
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&#39;"), QLatin1String("'"));
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    return out;
}

std::optional<QString> ContentExtractor::readTextHead(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    const std::optional<QByteArray> bytes = file->read(0, kTextHeadBytes);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    // Text that says it is UTF-16 is text, zero bytes and all.
    if (bytes->startsWith("\xFF\xFE") || bytes->startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes->startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                             : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Default);
        QString text = decoder(bytes->mid(2));
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    const QByteArray window = bytes->left(kBinaryWindow);
    if (window.contains('\0'))
        return std::nullopt;
    // A head cut off inside a character is still UTF-8 up to that character:
    // one split character must not turn the whole text into Latin-1.
    QByteArray head = *bytes;
    if (head.size() == kTextHeadBytes)
        head.truncate(Utf8::boundaryAtOrBefore(head, head.size()));
    std::optional<QString> text = Utf8::decode(head);
    // A byte-order mark is no part of the text.
    if (text && text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    if (!text)
        text = QString::fromLatin1(*bytes);
    // Bytes that merely hold no zero (a damaged or misnamed file) decode as
    // runs of control characters: no words to find there.
    if (isMostlyControl(*text))
        return std::nullopt;
    return text;
}

bool ContentExtractor::isMostlyControl(QStringView text)
{
    qsizetype shown = 0;
    qsizetype control = 0;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        ++shown;
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            ++control;
    }
    // Text in a single-byte code page read as Latin-1 shows a few (its
    // quotes and dashes); garbage in every tenth character is no text.
    return control * 10 > shown;
}
