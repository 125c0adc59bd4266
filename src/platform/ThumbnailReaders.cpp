#include "ThumbnailReaders.h"

#include "HeifPrimaryImage.h"
#include "RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <unistd.h>

#include <libheif/heif.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

int boundedEdge(int maxEdge)
{
    return std::clamp(maxEdge, 1, ThumbnailReaders::kMaxEdge);
}

bool pixelsWithin(int64_t width, int64_t height, int64_t bound)
{
    return width > 0 && height > 0 && width <= bound && height <= bound && width * height <= bound;
}

// `image` with its longest side at most `maxEdge`, never enlarged.
QImage fitted(const QImage& image, int maxEdge)
{
    if (std::max(image.width(), image.height()) <= maxEdge)
        return image;
    return image.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// MARK: Qt's image readers

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// A damaged picture is not news: Qt's readers say nothing of it (their
// categories start "qt.gui.imageio"); every other category is left as it was.
void quietImageReaders(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.gui.imageio", 14) == 0)
        category->setEnabled(QtWarningMsg, false);
}

void silenceImageReaders()
{
    static std::once_flag once;
    std::call_once(once, [] { previousFilter = QLoggingCategory::installFilter(quietImageReaders); });
}

// MARK: Poppler

void quietPoppler(const std::string&, void*) {}

void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(quietPoppler, nullptr); });
}

// MARK: FFmpeg

void silenceFFmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

struct Deadline {
    std::chrono::steady_clock::time_point at;
};

int interruptAtDeadline(void* opaque)
{
    return std::chrono::steady_clock::now() > static_cast<const Deadline*>(opaque)->at ? 1 : 0;
}

// The clockwise quarter turns a stream's display matrix asks for.
int quarterTurns(const AVStream* stream)
{
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(degrees))
        return 0;
    const long turns = std::lround(degrees / 90.0);
    return int(((turns % 4) + 4) % 4);
}

// The next decoded frame of the stream, or null at its end or a limit.
std::unique_ptr<AVFrame, FrameFreer> decodeNextFrame(AVFormatContext* format, AVCodecContext* codec,
                                                     int streamIndex, int maxPackets)
{
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!frame || !packet)
        return nullptr;
    bool draining = false;
    for (int packets = 0; packets < maxPackets;) {
        const int received = avcodec_receive_frame(codec, frame.get());
        if (received == 0)
            return frame;
        if (received != AVERROR(EAGAIN))
            return nullptr;
        if (draining)
            return nullptr;
        const int read = av_read_frame(format, packet.get());
        if (read < 0) {
            // The end of the file: let the decoder hand over what it holds.
            avcodec_send_packet(codec, nullptr);
            draining = true;
            continue;
        }
        if (packet->stream_index == streamIndex) {
            ++packets;
            const int sent = avcodec_send_packet(codec, packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet.get());
                return nullptr;
            }
        }
        av_packet_unref(packet.get());
    }
    return nullptr;
}

std::optional<QImage> frameImage(const AVFrame* frame, AVRational pixelAspect, int turns, int maxEdge)
{
    if (!pixelsWithin(frame->width, frame->height, ThumbnailReaders::kMaxFullDecodePixels))
        return std::nullopt;
    double displayWidth = frame->width;
    if (pixelAspect.num > 0 && pixelAspect.den > 0)
        displayWidth = frame->width * av_q2d(pixelAspect);
    if (!std::isfinite(displayWidth) || displayWidth < 1)
        displayWidth = frame->width;
    const double scale = std::min(1.0, double(maxEdge) / std::max(displayWidth, double(frame->height)));
    const int width = std::max(1, int(std::lround(displayWidth * scale)));
    const int height = std::max(1, int(std::lround(frame->height * scale)));

    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                       AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return std::nullopt;
    if (turns != 0)
        image = image.transformed(QTransform().rotate(90.0 * turns));
    return image;
}

} // namespace

namespace ThumbnailReaders {

std::optional<QImage> picture(const QString& path, int maxEdge)
{
    maxEdge = boundedEdge(maxEdge);
    silenceImageReaders();
    // Only a regular file, opened without following a link: a FIFO would hang the reader.
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    QFile device;
    if (!device.open(file->fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A picture that does not say its size cannot be bounded before decoding.
    if (!size.isValid() || !pixelsWithin(size.width(), size.height(), kMaxSourcePixels))
        return std::nullopt;
    const int64_t pixels = int64_t(size.width()) * size.height();
    // Qt's PNG reader scales a one-bit or palette picture into noise: those
    // are decoded whole, under the bound of a full decode, and scaled from full colour.
    const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    const bool palette = depth > 0 && depth <= 8 && reader.imageFormat() != QImage::Format_Grayscale8;
    const bool scalesWhileDecoding = !palette && reader.supportsOption(QImageIOHandler::ScaledSize);
    if (!scalesWhileDecoding) {
        if (pixels > kMaxFullDecodePixels)
            return std::nullopt;
        // Above Qt's allocation limit the reader refuses with a warning; we refuse quietly.
        const int limitMB = QImageReader::allocationLimit();
        if (limitMB > 0 && pixels * 4 > int64_t(limitMB) * 1024 * 1024)
            return std::nullopt;
    }
    if (!palette && std::max(size.width(), size.height()) > maxEdge)
        reader.setScaledSize(size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (image.depth() < 8 || image.format() == QImage::Format_Indexed8)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return fitted(image, maxEdge);
}

bool isHeif(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return false;
    uint8_t head[64] = {};
    const ssize_t read = ::pread(file->fd(), head, sizeof head, 0);
    if (read < 12)
        return false;
    return heif_check_filetype(head, int(read)) == heif_filetype_yes_supported;
}

std::optional<QImage> heif(const QString& path, int maxEdge)
{
    maxEdge = boundedEdge(maxEdge);
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    const std::optional<HeifPrimaryImage> heifImage = HeifPrimaryImage::open(*file);
    if (!heifImage)
        return std::nullopt;
    const auto& handle = heifImage->handle;
    if (!pixelsWithin(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                      kMaxFullDecodePixels))
        return std::nullopt;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                .code != heif_error_Ok ||
        !rawImage)
        return std::nullopt;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> decoded(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!plane || stride <= 0 || !pixelsWithin(width, height, kMaxFullDecodePixels))
        return std::nullopt;
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    QImage image = fitted(view, maxEdge);
    if (image.constBits() == view.constBits())
        image = view.copy();
    return image;
}

std::optional<QImage> pdfPage(const QString& path, int pageIndex, int maxEdge)
{
    maxEdge = boundedEdge(maxEdge);
    silencePoppler();
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(QFile::encodeName(file->procPath()).toStdString()));
    if (!document || document->is_locked() || pageIndex < 0 || pageIndex >= document->pages())
        return std::nullopt;
    const std::unique_ptr<poppler::page> page(document->create_page(pageIndex));
    if (!page)
        return std::nullopt;
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const double longest = std::max(std::abs(box.width()), std::abs(box.height()));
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
    const QImage view(reinterpret_cast<const uchar*>(rendered.const_data()), rendered.width(),
                      rendered.height(), rendered.bytes_per_row(), QImage::Format_ARGB32);
    return fitted(view.copy(), maxEdge);
}

std::optional<QImage> videoFrame(const QString& path, int maxEdge, const VideoLimits& limits)
{
    maxEdge = boundedEdge(maxEdge);
    silenceFFmpeg();
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    Deadline deadline{std::chrono::steady_clock::now() + limits.deadline};
    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat)
        return std::nullopt;
    rawFormat->interrupt_callback.callback = interruptAtDeadline;
    rawFormat->interrupt_callback.opaque = &deadline;
    // On failure the context is freed and the pointer cleared by FFmpeg.
    if (avformat_open_input(&rawFormat, QFile::encodeName(file->procPath()).constData(), nullptr, nullptr) <
        0)
        return std::nullopt;
    const std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::nullopt;
    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder)
        return std::nullopt;
    AVStream* stream = format->streams[streamIndex];
    if (!pixelsWithin(stream->codecpar->width, stream->codecpar->height, kMaxFullDecodePixels))
        return std::nullopt;
    const std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return std::nullopt;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::nullopt;

    std::unique_ptr<AVFrame, FrameFreer> frame;
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
        // A cover picture: one packet that the stream carries beside the data.
        if (avcodec_send_packet(codec.get(), &stream->attached_pic) >= 0 &&
            avcodec_send_packet(codec.get(), nullptr) >= 0) {
            frame.reset(av_frame_alloc());
            if (frame && avcodec_receive_frame(codec.get(), frame.get()) < 0)
                frame.reset();
        }
    } else {
        // A tenth in, at most ten seconds, past black title frames; the key
        // frame before it is close enough.
        if (format->duration > 0) {
            const int64_t target = std::min<int64_t>(format->duration / 10, 10LL * AV_TIME_BASE);
            if (target > 0 && av_seek_frame(format.get(), -1, target, AVSEEK_FLAG_BACKWARD) >= 0)
                avcodec_flush_buffers(codec.get());
        }
        frame = decodeNextFrame(format.get(), codec.get(), streamIndex, limits.maxPackets);
        if (!frame && format->duration > 0 && av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BACKWARD) >= 0) {
            // Some files seek badly: start over from the beginning.
            avcodec_flush_buffers(codec.get());
            frame = decodeNextFrame(format.get(), codec.get(), streamIndex, limits.maxPackets);
        }
    }
    if (!frame)
        return std::nullopt;
    AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = stream->sample_aspect_ratio;
    return frameImage(frame.get(), aspect, quarterTurns(stream), maxEdge);
}

} // namespace ThumbnailReaders
