#include "MediaProbe.h"

#include "RegularFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// The reading side of one probe: a descriptor, a byte budget and a deadline.
struct Source {
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
    int64_t budget = 0;
    Clock::time_point deadline;
    bool exhausted = false;
};

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* source = static_cast<Source*>(opaque);
    if (Clock::now() >= source->deadline || source->budget <= 0) {
        source->exhausted = true;
        return AVERROR_EXIT;
    }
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

int64_t seek(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<Source*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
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

int interrupted(void* opaque)
{
    const auto* source = static_cast<const Source*>(opaque);
    return Clock::now() >= source->deadline ? 1 : 0;
}

struct IOContextDeleter {
    void operator()(AVIOContext* io) const
    {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

struct FormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

void silenceLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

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
    const int64_t here = avio_tell(context->pb);
    if (here >= 0 && source.size - here > kTailBytes &&
        avio_seek(context->pb, source.size - kTailBytes, SEEK_SET) < 0)
        return std::nullopt;
    const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    double end = 0;
    while (av_read_frame(context, packet.get()) >= 0) {
        const AVStream* stream = context->streams[packet->stream_index];
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (time != AV_NOPTS_VALUE && stream->time_base.den > 0) {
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

std::optional<MediaFacts> MediaProbe::probe(const QString& path, const Limits& limits)
{
    silenceLog();
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;

    Source source;
    source.fd = file->fd();
    source.size = file->size();
    source.budget = limits.maxBytesRead;
    source.deadline = Clock::now() + limits.deadline;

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
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->interrupt_callback.callback = interrupted;
    raw->interrupt_callback.opaque = &source;
    raw->probesize = std::min<int64_t>(limits.maxBytesRead, 5 * 1024 * 1024);
    raw->format_probesize = 1024 * 1024;
    raw->max_analyze_duration = 2 * AV_TIME_BASE;
    // avformat_open_input frees the context itself when it fails.
    if (avformat_open_input(&raw, nullptr, nullptr, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVFormatContext, FormatDeleter> context(raw);

    const AVStream* video = firstVideoStream(context.get());
    const bool videoSizeKnown = video && video->codecpar->width > 0 && video->codecpar->height > 0;
    if (!durationOf(context.get()) || (video && !videoSizeKnown)) {
        // Some formats (raw MPEG audio, transport streams) only tell after a
        // look at their first packets; the same budget and deadline apply.
        if (!source.exhausted && avformat_find_stream_info(context.get(), nullptr) < 0 && source.exhausted)
            return std::nullopt;
        video = firstVideoStream(context.get());
    }
    if (!video && !hasAudio(context.get()))
        return std::nullopt;

    MediaFacts facts;
    facts.duration = durationOf(context.get());
    if (!facts.duration && !source.exhausted)
        facts.duration = lengthFromLastPackets(context.get(), source);
    if (video && video->codecpar->width > 0 && video->codecpar->height > 0) {
        facts.width = video->codecpar->width;
        facts.height = video->codecpar->height;
    }
    return facts;
}
