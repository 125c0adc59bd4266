// ThumbnailReaders::pdfPage, apart from the other readers: poppler is linked
// only where pages are drawn (the helper program), not by every program that
// shows a thumbnail.
#include "PictureBounds.h"
#include "RegularFile.h"
#include "ThumbnailReaders.h"

#include <QFile>

#include <cmath>
#include <memory>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace {
using PictureBounds::pixelsWithin;

// Takes poppler's message and closure and does nothing with them, so poppler's debug and error
// output is dropped.
void quietPoppler(const std::string&, void*) {}

void silencePoppler()
{
    static std::once_flag once;
    // The handler is set for the whole process; call_once installs it a single time, even when
    // several threads render at once.
    std::call_once(once, [] { poppler::set_debug_error_function(quietPoppler, nullptr); });
}
} // namespace

namespace ThumbnailReaders {

std::optional<QImage> pdfPage(const QString& path, int pageIndex, int maxEdge)
{
    // Clamped to 1 through kMaxEdge, so the resolution worked out below is positive and bounded.
    maxEdge = PictureBounds::boundedEdge(maxEdge);
    silencePoppler();
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(QFile::encodeName(file->procPath()).toStdString()));
    // A locked (encrypted) document or a page index outside 0 to pages()-1 gives no image.
    if (!document || document->is_locked() || pageIndex < 0 || pageIndex >= document->pages())
        return std::nullopt;
    const std::unique_ptr<poppler::page> page(document->create_page(pageIndex));
    if (!page)
        return std::nullopt;
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    // The absolute values keep a box whose sides come out negative usable, e.g. a 612 by 792 point
    // page with maxEdge 256 gives 256 * 72 / 792, about 23.3 dpi, and 256 pixels tall.
    const double longest = std::max(std::abs(box.width()), std::abs(box.height()));
    // A NaN side or a page under one point would make the resolution infinite or huge.
    if (!std::isfinite(longest) || longest < 1)
        return std::nullopt;
    // Points are 1/72 inch: this resolution makes the longest side maxEdge pixels.
    const double dpi = maxEdge * 72.0 / longest;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image rendered = renderer.render_page(page.get(), dpi, dpi);
    if (!rendered.is_valid() || rendered.width() <= 0 || rendered.height() <= 0 ||
        !pixelsWithin(rendered.width(), rendered.height(), int64_t(kMaxEdge) * kMaxEdge))
        return std::nullopt;
    // This QImage wraps poppler's buffer without copying it; copy() gives the returned image its
    // own pixels before `rendered` is destroyed.
    const QImage view(reinterpret_cast<const uchar*>(rendered.const_data()), rendered.width(),
                      rendered.height(), rendered.bytes_per_row(), QImage::Format_ARGB32);
    // Shrinks the image when rounding has left its longest side past maxEdge.
    return PictureBounds::fitted(view.copy(), maxEdge);
}

} // namespace ThumbnailReaders
