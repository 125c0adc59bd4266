/*
 * Reads movies and sound files through FFmpeg, either for a thumbnail frame or for what their
 * headers tell. videoFrame opens a file by path with a deadline that FFmpeg polls through its
 * interrupt callback, decodes one frame of the best video stream (or its cover picture), and
 * scales and turns it into an RGB32 QImage no larger than maxEdge. probe reads an already open
 * descriptor through a custom AVIOContext whose Source caps both bytes and time. It looks further
 * into the streams only when the headers lack a length or a picture size. For a recording whose
 * header never got its length, it falls back to where the last packets end. Each FFmpeg object
 * sits in a unique_ptr with a small deleter, so early returns release it.
 */
#include "FFmpegReaders.h"

#include "PictureBounds.h"

#include <QFile>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using PictureBounds::pixelsWithin;

// FFmpeg's log level is process-wide; call_once sets it a single time even when several threads
// start reading together.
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

// Handed to FFmpeg as the interrupt callback's opaque pointer. In videoFrame it is declared before
// the format context, so it outlives every call that can poll it.
struct Deadline {
    std::chrono::steady_clock::time_point at;
};

// A nonzero answer makes FFmpeg's blocking calls give up, so a slow or stuck file cannot hold the
// caller past the deadline.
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
    // av_display_rotation_get gives counterclockwise degrees; negating them yields the clockwise
    // turn that QTransform::rotate expects.
    const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(degrees))
        return 0;
    // The result is rounded to whole quarter turns and folded into 0..3. For example, -90 degrees
    // gives turns = -1, and ((-1 % 4) + 4) % 4 = 3.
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
    // Once the end of the file is reached, a null packet flushes the decoder. Any further request
    // for more input means nothing is left.
    bool draining = false;
    for (int packets = 0; packets < maxPackets;) {
        // Asking for a frame comes first, because the decoder may already hold one from earlier
        // input. EAGAIN means it needs another packet.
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
        // Only this stream's packets count toward maxPackets. Packets of other streams are read
        // and dropped, and only the deadline bounds them.
        if (packet->stream_index == streamIndex) {
            ++packets;
            const int sent = avcodec_send_packet(codec, packet.get());
            // Invalid data and EAGAIN are not fatal, so one damaged packet does not end the search
            // for a frame.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet.get());
                return nullptr;
            }
        }
        // The packet is unreferenced on every pass, whichever stream it belongs to, before
        // av_read_frame fills it again.
        av_packet_unref(packet.get());
    }
    return nullptr;
}

std::optional<QImage> frameImage(const AVFrame* frame, AVRational pixelAspect, int turns, int maxEdge)
{
    // Very large frames are refused before a scaler and image buffer are made for them.
    if (!pixelsWithin(frame->width, frame->height, ThumbnailReaders::kMaxFullDecodePixels))
        return std::nullopt;
    // Width is stretched by the pixel aspect ratio. For example, a 720×576 frame with aspect 16:15
    // shows 768 wide. With maxEdge 256, scale = 256/768, which gives 256×192. The scale is capped
    // at 1, so small frames are never enlarged.
    double displayWidth = frame->width;
    if (pixelAspect.num > 0 && pixelAspect.den > 0)
        displayWidth = frame->width * av_q2d(pixelAspect);
    if (!std::isfinite(displayWidth) || displayWidth < 1)
        displayWidth = frame->width;
    const double scale = std::min(1.0, double(maxEdge) / std::max(displayWidth, double(frame->height)));
    const int width = std::max(1, int(std::lround(displayWidth * scale)));
    const int height = std::max(1, int(std::lround(frame->height * scale)));

    // Converts from the frame's own size and pixel format straight into the target size, averaging
    // areas as it shrinks.
    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                       AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // The QImage's buffer is the single destination plane, with its bytesPerLine as the stride, so
    // no extra copy is made.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return std::nullopt;
    if (turns != 0)
        image = image.transformed(QTransform().rotate(90.0 * turns));
    return image;
}

// MARK: Headers

// The reading side of one probe: a descriptor, a byte budget and a deadline.
struct Source {
    // The descriptor is read with pread at the Source's own position, so the descriptor's file
    // offset is never moved.
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
    int64_t budget = 0;
    Clock::time_point deadline;
    // Set when the budget or deadline stopped reading. This tells a cut-short read apart from a
    // real end of file.
    bool exhausted = false;
};

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* source = static_cast<Source*>(opaque);
    // Returning AVERROR_EXIT makes the demuxer stop rather than retry.
    if (Clock::now() >= source->deadline || source->budget <= 0) {
        source->exhausted = true;
        return AVERROR_EXIT;
    }
    // A read never takes more than the budget left. For example, with 1000 bytes left and a
    // 65536-byte request, only 1000 are read, and the next call exits.
    const int64_t wanted = std::min<int64_t>(size, source->budget);
    ssize_t n;
    do {
        n = ::pread(source->fd, buffer, size_t(wanted), source->position);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(EIO);
    if (n == 0)
        return AVERROR_EOF;
    source->position += n;
    source->budget -= n;
    return int(n);
}

// Only the remembered position moves, and no system call is made. A position past the end is
// accepted, and the next pread then returns 0, which is reported as end of file.
int64_t seek(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<Source*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    // AVSEEK_SIZE asks for the file's length without moving the position.
    case AVSEEK_SIZE:
        return source->size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += source->position;
        break;
    case SEEK_END:
        offset += source->size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    source->position = offset;
    return offset;
}

// Polls only the deadline; readPacket enforces the byte budget.
int interrupted(void* opaque)
{
    const auto* source = static_cast<const Source*>(opaque);
    return Clock::now() >= source->deadline ? 1 : 0;
}

struct IOContextDeleter {
    void operator()(AVIOContext* io) const
    {
        if (io) {
            // io->buffer is freed rather than the buffer first passed in, because FFmpeg may have
            // replaced it while reading.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

const AVStream* firstVideoStream(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        // Cover art in a sound file is a picture, not a movie.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

bool hasAudio(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return true;
    }
    return false;
}

std::optional<double> durationOf(const AVFormatContext* context)
{
    // Container durations are in AV_TIME_BASE units. If the container has none, the longest stream
    // length converted through its time base is used. For example, 270000 ticks at 1/90000 give
    // 3.0 seconds.
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return double(context->duration) / AV_TIME_BASE;
    // Some containers only know their streams' lengths.
    double longest = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.den > 0)
            longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
    }
    if (longest > 0)
        return longest;
    return std::nullopt;
}

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// How far from the end the last packets are looked for: several seconds of
// any recording a browser makes.
constexpr int64_t kTailBytes = 2 * 1024 * 1024;

// The length of a recording written as it was made (a browser's recorder, a
// stream saved as it came), whose header was written before its length was
// known: where its last packet ends. The demuxer is set down near the end of
// the file and finds its way to the next packet, as it does past damage.
std::optional<double> lengthFromLastPackets(AVFormatContext* context, const Source& source)
{
    // The demuxer jumps only when more than kTailBytes lie ahead. For example, at 100 KB into a 10
    // MB file it moves to 8 MB. Closer to the end, it simply reads on.
    const int64_t here = avio_tell(context->pb);
    if (here >= 0 && source.size - here > kTailBytes &&
        avio_seek(context->pb, source.size - kTailBytes, SEEK_SET) < 0)
        return std::nullopt;
    const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    double end = 0;
    // Reading stops at the end of the file, at an error, or when readPacket's budget or deadline
    // cuts it off.
    while (av_read_frame(context, packet.get()) >= 0) {
        const AVStream* stream = context->streams[packet->stream_index];
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (time != AV_NOPTS_VALUE && stream->time_base.den > 0) {
            // Timestamps are taken from the stream's start time. For example, with time base
            // 1/1000, pts 61000, start 1000 and a packet duration of 33, the packet ends at 60.033
            // seconds.
            const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            double last = double(time - start) * av_q2d(stream->time_base);
            if (packet->duration > 0)
                last += double(packet->duration) * av_q2d(stream->time_base);
            else if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
                // A picture without a length of its own shows until the next.
                last += 1.0 / av_q2d(stream->avg_frame_rate);
            end = std::max(end, last);
        }
        av_packet_unref(packet.get());
    }
    // Stopped by a limit before the end: the packets read tell too little.
    if (source.exhausted || !(end > 0))
        return std::nullopt;
    return end;
}
} // namespace

namespace FFmpegReaders {

std::optional<QImage> videoFrame(const QString& path, int maxEdge, const ThumbnailReaders::VideoLimits& limits)
{
    silenceFFmpeg();
    Deadline deadline{std::chrono::steady_clock::now() + limits.deadline};
    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat)
        return std::nullopt;
    rawFormat->interrupt_callback.callback = interruptAtDeadline;
    rawFormat->interrupt_callback.opaque = &deadline;
    // On failure the context is freed and the pointer cleared by FFmpeg.
    if (avformat_open_input(&rawFormat, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    // Once the open succeeds, the context is owned here and closed on every return below.
    const std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::nullopt;
    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder)
        return std::nullopt;
    AVStream* stream = format->streams[streamIndex];
    if (!pixelsWithin(stream->codecpar->width, stream->codecpar->height, ThumbnailReaders::kMaxFullDecodePixels))
        return std::nullopt;
    const std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return std::nullopt;
    // Decoding stays on the calling thread.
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
            // The target is in AV_TIME_BASE units. A 60-second movie gives 6 seconds in; a
            // 300-second movie gives 30, capped at 10.
            const int64_t target = std::min<int64_t>(format->duration / 10, 10LL * AV_TIME_BASE);
            // After a successful seek the decoder is flushed, so frames buffered from before the
            // seek are not returned.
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
    // The frame's own pixel aspect wins. The stream's is used only when the frame has no valid
    // one.
    AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = stream->sample_aspect_ratio;
    return frameImage(frame.get(), aspect, quarterTurns(stream), maxEdge);
}

std::optional<MediaFacts> probe(int fd, int64_t size, const MediaProbe::Limits& limits)
{
    silenceFFmpeg();
    Source source;
    source.fd = fd;
    source.size = size;
    source.budget = limits.maxBytesRead;
    source.deadline = Clock::now() + limits.deadline;

    // avio_alloc_context below is called read-only, with no write callback. The buffer belongs to
    // it only once that call succeeds; before then it is freed here.
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        return std::nullopt;
    std::unique_ptr<AVIOContext, IOContextDeleter> io(
        avio_alloc_context(buffer, kBufferSize, 0, &source, readPacket, nullptr, seek));
    if (!io) {
        av_free(buffer);
        return std::nullopt;
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return std::nullopt;
    raw->pb = io.get();
    // The custom I/O flag keeps FFmpeg from closing pb, which io owns and frees.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->interrupt_callback.callback = interrupted;
    raw->interrupt_callback.opaque = &source;
    // Probing is bounded by the smaller of the byte budget and 5 MB, and analysis by two seconds
    // of stream time.
    raw->probesize = std::min<int64_t>(limits.maxBytesRead, 5 * 1024 * 1024);
    raw->format_probesize = 1024 * 1024;
    raw->max_analyze_duration = 2 * AV_TIME_BASE;
    // avformat_open_input frees the context itself when it fails.
    if (avformat_open_input(&raw, nullptr, nullptr, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVFormatContext, FormatCloser> context(raw);

    const AVStream* video = firstVideoStream(context.get());
    const bool videoSizeKnown = video && video->codecpar->width > 0 && video->codecpar->height > 0;
    // Looking into streams costs reads, so it is done only when the headers leave the length or
    // the video size unknown.
    if (!durationOf(context.get()) || (video && !videoSizeKnown)) {
        // Some formats (raw MPEG audio, transport streams) only tell after a
        // look at their first packets; the same budget and deadline apply.
        if (!source.exhausted && avformat_find_stream_info(context.get(), nullptr) < 0 && source.exhausted)
            return std::nullopt;
        // Stream analysis can settle or add streams, so the video stream is looked up again.
        video = firstVideoStream(context.get());
    }
    if (!video && !hasAudio(context.get()))
        return std::nullopt;

    MediaFacts facts;
    facts.duration = durationOf(context.get());
    // The tail scan is tried only while budget and time remain; after a cut-short read its answer
    // would tell too little.
    if (!facts.duration && !source.exhausted)
        facts.duration = lengthFromLastPackets(context.get(), source);
    // Width and height are reported only when both are positive, and sound-only files report none.
    if (video && video->codecpar->width > 0 && video->codecpar->height > 0) {
        facts.width = video->codecpar->width;
        facts.height = video->codecpar->height;
    }
    return facts;
}

} // namespace FFmpegReaders
