/*
 * Opens a PDF through a file that was checked and opened first, handing poppler the path of the
 * open descriptor. Page questions are answered by poppler, or by PdfStructure's own reading of the
 * file for locked documents, page counts and content sizes. Poppler's diagnostics are silenced
 * once per process before any load. Every poppler page passes through openPage, which turns away
 * locked documents and indexes out of range. The PdfStructure for content sizes is built at the
 * first request and then kept.
 */
#include "PdfDocument.h"

#include "PdfStructure.h"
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
    // call_once installs the handler exactly once, even when several threads open documents at the
    // same time.
    std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
}

QString fromUString(const poppler::ustring& text)
{
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
} // namespace

// Files this small are read whole by poppler in no time, whatever they hold.
constexpr int64_t kSmallFile = 1024 * 1024;

PdfDocument::PdfDocument(std::unique_ptr<poppler::document> document, std::unique_ptr<RegularFile> file,
                         bool locked, std::optional<int> lockedPageCount)
    : document_(std::move(document)), file_(std::move(file)), locked_(locked),
      lockedPageCount_(lockedPageCount)
{}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

std::optional<PdfDocument> PdfDocument::open(const QString& path)
{
    silencePoppler();
    std::optional<RegularFile> opened = RegularFile::open(path);
    if (!opened)
        return std::nullopt;
    // Kept on the heap and owned by the document, so the descriptor stays open as long as the
    // document does and its address stays fixed when the PdfDocument moves.
    auto file = std::make_unique<RegularFile>(std::move(*opened));
    // Poppler opens by name: hand it the descriptor's own path, so it reads
    // the file that was checked and nothing swapped in since.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(file->procPath().toStdString()));
    if (!document)
        return std::nullopt;
    // Poppler keeps no catalog for a locked document: nothing else of it may
    // be asked. Encryption leaves the page tree's dictionaries readable.
    if (document->is_locked()) {
        // May be none, which pageCount then reports for this locked document.
        const std::optional<int> pages = PdfStructure(*file).pageCount();
        return PdfDocument(std::move(document), std::move(file), true, pages);
    }
    return PdfDocument(std::move(document), std::move(file), false, std::nullopt);
}

std::optional<int> PdfDocument::pageCountOf(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    // A file that is mostly holes gets no count at all, not even from poppler.
    if (!file || file->status().isMostlyHoles())
        return std::nullopt;
    if (const std::optional<int> pages = PdfStructure(*file).pageCount())
        return pages;
    // Poppler is tried only up to 1 MiB: a 5 MiB file whose structure could not be read gets none.
    if (file->size() > kSmallFile)
        return std::nullopt;
    const std::optional<PdfDocument> document = open(path);
    return document ? document->pageCount() : std::nullopt;
}

std::optional<int64_t> PdfDocument::pageContentSize(int index, int64_t limit) const
{
    if (!file_)
        return std::nullopt;
    // Built at the first request and cached; it is mutable so that const calls can fill it.
    if (!structure_)
        structure_ = std::make_unique<PdfStructure>(*file_);
    return structure_->contentSize(index, limit);
}

std::unique_ptr<poppler::page> PdfDocument::openPage(int index) const
{
    if (locked_ || index < 0 || index >= document_->pages())
        return nullptr;
    return std::unique_ptr<poppler::page>(document_->create_page(index));
}

std::optional<int> PdfDocument::pageCount() const
{
    if (locked_)
        return lockedPageCount_;
    // Clamped so that a negative count from poppler reads as zero.
    return std::max(0, document_->pages());
}

std::optional<QString> PdfDocument::pageText(int index) const
{
    const std::unique_ptr<poppler::page> page = openPage(index);
    if (!page)
        return std::nullopt;
    // An empty rectangle asks for the text of the whole page.
    return fromUString(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
}

std::optional<QSizeF> PdfDocument::pageSize(int index) const
{
    const std::unique_ptr<poppler::page> page = openPage(index);
    if (!page)
        return std::nullopt;
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    return QSizeF(box.width(), box.height());
}

QImage PdfDocument::renderPage(int index, int longestEdge) const
{
    const std::unique_ptr<poppler::page> page = openPage(index);
    if (!page || longestEdge <= 0)
        return {};
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const double longest = std::max(box.width(), box.height());
    // The negated test also rejects NaN sides, and zero sides would otherwise divide by zero
    // below.
    if (!(box.width() > 0) || !(box.height() > 0))
        return {};
    // Points are 1/72 inch, so a resolution of 72 × scale DPI puts the longest side at longestEdge
    // pixels: a 612×792 page with longestEdge 1584 gives scale 2, 144 DPI and a 1224×1584 image.
    const double scale = double(longestEdge) / longest;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    // Grey is what recognition works on, and a quarter of the memory.
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_paper_color(0xffffffff);
    const poppler::image drawn = renderer.render_page(page.get(), 72.0 * scale, 72.0 * scale);
    // The copy below assumes one byte per pixel and rows at least as wide as the image.
    if (!drawn.is_valid() || drawn.format() != poppler::image::format_gray8 ||
        drawn.bytes_per_row() < drawn.width())
        return {};
    QImage image(drawn.width(), drawn.height(), QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    // Copied row by row because poppler's rows may be padded beyond the width.
    for (int y = 0; y < drawn.height(); ++y)
        std::memcpy(image.scanLine(y), drawn.const_data() + qsizetype(y) * drawn.bytes_per_row(),
                    size_t(drawn.width()));
    return image;
}
