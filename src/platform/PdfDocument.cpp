#include "PdfDocument.h"

#include "RegularFile.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <cctype>
#include <cstring>
#include <limits>
#include <mutex>

namespace {
void quiet(const std::string&, void*) {}

void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
}

// The dictionary text of the last definition of object `number`, bounded.
QByteArray objectText(const QByteArray& bytes, const QByteArray& number)
{
    qsizetype start = -1;
    for (qsizetype at = bytes.lastIndexOf(" obj"); at > 0 && start < 0;
         at = bytes.lastIndexOf(" obj", at - 1)) {
        // Walk back over "<number> <generation>".
        qsizetype i = at;
        while (i > 0 && bytes[i - 1] >= '0' && bytes[i - 1] <= '9')
            --i;
        if (i == at || i < 2 || bytes[i - 1] != ' ')
            continue;
        qsizetype j = i - 1;
        while (j > 0 && bytes[j - 1] >= '0' && bytes[j - 1] <= '9')
            --j;
        if (j == i - 1 || (j > 0 && bytes[j - 1] > ' '))
            continue;
        if (bytes.mid(j, i - 1 - j) == number)
            start = at + 4;
    }
    if (start < 0)
        return {};
    const qsizetype end = bytes.indexOf("endobj", start);
    return bytes.mid(start, std::min<qsizetype>(end < 0 ? 4096 : end - start, 4096));
}

// The number after `key` ("/Count 12", "/Pages 3 0 R" gives 3), or none.
std::optional<qint64> numberAfter(const QByteArray& text, const char* key)
{
    qsizetype at = text.indexOf(key);
    while (at >= 0) {
        qsizetype i = at + qsizetype(std::strlen(key));
        // "/Pages" must not match "/PagesX".
        if (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) != 0)) {
            at = text.indexOf(key, i);
            continue;
        }
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
            ++i;
        qsizetype j = i;
        while (j < text.size() && j - i < 10 && text[j] >= '0' && text[j] <= '9')
            ++j;
        if (j == i)
            return std::nullopt;
        return text.mid(i, j - i).toLongLong();
    }
    return std::nullopt;
}

// Catalog, then page tree root, then its count: all plain dictionaries that
// encryption does not touch (it encrypts only strings and streams).
std::optional<int> pageCountOfLocked(const RegularFile& file)
{
    constexpr int64_t kHalf = 32 * 1024 * 1024;
    QByteArray bytes;
    if (file.size() <= 2 * kHalf) {
        bytes = file.read(0, 2 * kHalf).value_or(QByteArray());
    } else {
        bytes = file.read(0, kHalf).value_or(QByteArray()) + '\n' +
                file.read(file.size() - kHalf, kHalf).value_or(QByteArray());
    }
    const qsizetype rootAt = bytes.lastIndexOf("/Root");
    if (rootAt < 0)
        return std::nullopt;
    const std::optional<qint64> root = numberAfter(bytes.mid(rootAt, 40), "/Root");
    if (!root)
        return std::nullopt;
    const std::optional<qint64> pages = numberAfter(objectText(bytes, QByteArray::number(*root)), "/Pages");
    if (!pages)
        return std::nullopt;
    const std::optional<qint64> count = numberAfter(objectText(bytes, QByteArray::number(*pages)), "/Count");
    if (!count || *count < 0 || *count > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*count);
}

QString fromUString(const poppler::ustring& text)
{
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
} // namespace

PdfDocument::PdfDocument(std::unique_ptr<poppler::document> document, bool locked,
                         std::optional<int> lockedPageCount)
    : document_(std::move(document)), locked_(locked), lockedPageCount_(lockedPageCount)
{}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

std::optional<PdfDocument> PdfDocument::open(const QString& path)
{
    silencePoppler();
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    // Poppler opens by name: hand it the descriptor's own path, so it reads
    // the file that was checked and nothing swapped in since.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(file->procPath().toStdString()));
    if (!document)
        return std::nullopt;
    // Poppler keeps no catalog for a locked document: nothing else of it may
    // be asked.
    if (document->is_locked())
        return PdfDocument(std::move(document), true, pageCountOfLocked(*file));
    return PdfDocument(std::move(document), false, std::nullopt);
}

std::optional<int> PdfDocument::pageCount() const
{
    if (locked_)
        return lockedPageCount_;
    return std::max(0, document_->pages());
}

std::optional<QString> PdfDocument::pageText(int index) const
{
    if (locked_ || index < 0 || index >= document_->pages())
        return std::nullopt;
    const std::unique_ptr<poppler::page> page(document_->create_page(index));
    if (!page)
        return std::nullopt;
    return fromUString(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
}

std::optional<QSizeF> PdfDocument::pageSize(int index) const
{
    if (locked_ || index < 0 || index >= document_->pages())
        return std::nullopt;
    const std::unique_ptr<poppler::page> page(document_->create_page(index));
    if (!page)
        return std::nullopt;
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    return QSizeF(box.width(), box.height());
}

QImage PdfDocument::renderPage(int index, int longestEdge) const
{
    if (locked_ || index < 0 || index >= document_->pages())
        return {};
    const std::unique_ptr<poppler::page> page(document_->create_page(index));
    if (!page || longestEdge <= 0)
        return {};
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const double longest = std::max(box.width(), box.height());
    if (!(box.width() > 0) || !(box.height() > 0))
        return {};
    const double scale = double(longestEdge) / longest;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    // Grey is what recognition works on, and a quarter of the memory.
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_paper_color(0xffffffff);
    const poppler::image drawn = renderer.render_page(page.get(), 72.0 * scale, 72.0 * scale);
    if (!drawn.is_valid() || drawn.format() != poppler::image::format_gray8 ||
        drawn.bytes_per_row() < drawn.width())
        return {};
    QImage image(drawn.width(), drawn.height(), QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    for (int y = 0; y < drawn.height(); ++y)
        std::memcpy(image.scanLine(y), drawn.const_data() + qsizetype(y) * drawn.bytes_per_row(),
                    size_t(drawn.width()));
    return image;
}
