/*
 * Builds the files the view tests read, each written into a TempDir: a plain PNG, a JPEG with an
 * Exif orientation, a PDF page, an ffmpeg movie with optional rotation, a HEIC via libheif, a PNG
 * with a bare header and a cut-off JPEG. Helpers in the anonymous namespace compute CRC-32 and
 * big-endian words to frame PNG chunks by hand. They also draw the two-colour JPEG bytes that
 * orientedJpeg and truncatedJpeg start from. Every maker returns the written path, and those that
 * can fail return an empty string instead. record and waitForIdle wrap shared test support for
 * library records and for waiting on a ThumbnailCache.
 */
#include "ViewFixtures.h"

#include "support/TestRecords.h"
#include "support/Waiting.h"
#include "views/ThumbnailCache.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QtEndian>

#include <array>
#include <memory>

#include <libheif/heif.h>

namespace {
// Table-driven CRC-32 as PNG chunks carry it: the 256-entry table is built once on the first call,
// then each byte folds in with one lookup; the register starts at all ones and is inverted at the
// end.
quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Four bytes, most significant first, the form PNG uses for lengths, sizes and CRCs.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A PNG chunk: the length counts the data only, and the CRC covers type plus data but not the
// length.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// Left half red, right half blue; the right part takes the width minus half, so an odd width such
// as 5 splits 2 and 3 and leaves no column unpainted. Encoded in memory at quality 95.
QByteArray jpegBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}
} // namespace

QString ViewFixtures::png(const TempDir& dir, const QString& name, QSize size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.file(name);
    image.save(path, "PNG");
    return path;
}

QString ViewFixtures::orientedJpeg(const TempDir& dir, const QString& name, QSize stored, int orientation)
{
    QByteArray jpeg = jpegBytes(stored);
    // An APP1 Exif segment with one little-endian IFD entry: Orientation.
    QByteArray tiff = QByteArray("II*\0", 4) + QByteArray::fromHex("08000000") + QByteArray::fromHex("0100") +
                      QByteArray::fromHex("1201") + QByteArray::fromHex("0300") +
                      QByteArray::fromHex("01000000") + QByteArray(1, char(orientation)) +
                      QByteArray(3, '\0') + QByteArray(4, '\0');
    // The Exif identifier followed by the TIFF block makes the APP1 payload.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("FFE1");
    // The two-byte big-endian segment length counts itself, so it is the payload size plus 2; a
    // 40-byte payload gives 0x00 0x2A.
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    segment += payload;
    // Inserted at offset 2, right after the JPEG start-of-image marker, so this segment comes
    // before the encoder's own segments.
    jpeg.insert(2, segment);
    return dir.write(name, jpeg);
}

QString ViewFixtures::pdf(const TempDir& dir, const QString& name, const QColor& color)
{
    const QString path = dir.file(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At resolution 72 the viewport is measured in points; the fill is inset by a tenth of the
    // width and height on each side, so a 600-wide viewport leaves 60 blank at left and right.
    writer.setResolution(72);
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    painter.fillRect(
        page.adjusted(page.width() / 10, page.height() / 10, -page.width() / 10, -page.height() / 10), color);
    painter.end();
    return path;
}

QString ViewFixtures::movie(const TempDir& dir, const QString& name, QSize size, const QColor& color,
                            int rotation)
{
    const QString path = dir.file(name);
    // ffmpeg's lavfi colour source draws one second of the colour at 10 frames a second, named by
    // QColor::name(); it is encoded as mpeg4 in yuv420p, and -y overwrites any existing file.
    QStringList arguments{
        QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("color=c=%1:s=%2x%3:d=1:r=10")
            .arg(color.name(), QString::number(size.width()), QString::number(size.height())),
        QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"),
        QStringLiteral("-c:v"),
        QStringLiteral("mpeg4")};
    arguments << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // Not ending, an abnormal exit, a nonzero exit code or no file on disk each give an empty
    // string.
    if (!waitForEnd(ffmpeg) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0 ||
        !QFileInfo(path).isFile())
        return QString();
    if (rotation == 90) {
        // The track header's matrix of a quarter turn clockwise, as phones
        // store an upright movie recorded sideways.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return QString();
        QByteArray bytes = file.readAll();
        // Finds the first tkhd tag; patching goes on only when the byte right after the tag is
        // zero, and otherwise an empty string is returned.
        const qsizetype header = bytes.indexOf("tkhd");
        if (header < 0 || bytes.at(header + 4) != 0)
            return QString();
        const quint32 matrix[9] = {0, 0x10000, 0, 0xFFFF0000u, 0, 0, 0, 0, 0x40000000};
        // Nine 32-bit big-endian values are written in place starting 44 bytes past the tag, so
        // the file keeps its length when written back from offset 0.
        for (int i = 0; i < 9; ++i)
            qToBigEndian(matrix[i], bytes.data() + header + 44 + 4 * i);
        file.seek(0);
        file.write(bytes);
    } else if (rotation != 0) {
        return QString();
    }
    return path;
}

QString ViewFixtures::heic(const TempDir& dir, const QString& name, QSize size, const QColor& color)
{
    // Each libheif object is held by a unique_ptr with its release function, so every early empty
    // return frees whatever was made so far.
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
        heif_error_Ok)
        return QString();
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder,
                                                                                 heif_encoder_release);
    heif_image* rawImage = nullptr;
    if (heif_image_create(size.width(), size.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &rawImage)
            .code != heif_error_Ok)
        return QString();
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, size.width(), size.height(), 8).code !=
        heif_error_Ok)
        return QString();
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Interleaved RGB, three bytes a pixel; rows advance by the stride libheif reports, which may
    // be wider than 3 × width.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            uint8_t* pixel = plane + y * stride + 3 * x;
            pixel[0] = uint8_t(color.red());
            pixel[1] = uint8_t(color.green());
            pixel[2] = uint8_t(color.blue());
        }
    }
    heif_encoder_set_lossy_quality(encoder.get(), 90);
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code !=
        heif_error_Ok)
        return QString();
    const QString path = dir.file(name);
    // The path is turned into local file-name bytes for libheif's C API.
    if (heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code != heif_error_Ok)
        return QString();
    return path;
}

QString ViewFixtures::pngHeader(const TempDir& dir, const QString& name, QSize size)
{
    // Width and height, big-endian, open the IHDR data; the IDAT chunk below holds a small fixed
    // payload whatever size is claimed.
    QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()));
    header += QByteArray::fromHex("0806000000"); // 8 bits, RGBA, deflate, no filter, no interlace
    const QByteArray bytes = QByteArray::fromHex("89504E470D0A1A0A") + pngChunk("IHDR", header) +
                             pngChunk("IDAT", QByteArray::fromHex("789C030000000001")) +
                             pngChunk("IEND", QByteArray());
    return dir.write(name, bytes);
}

QString ViewFixtures::truncatedJpeg(const TempDir& dir, const QString& name, QSize size, double fraction)
{
    const QByteArray jpeg = jpegBytes(size);
    // Keeps the first fraction of the bytes, rounded down: 0.5 of 3001 bytes keeps 1500.
    return dir.write(name, jpeg.left(qsizetype(jpeg.size() * fraction)));
}

FileRecord ViewFixtures::record(int64_t id, const QString& path, FileKind kind, int64_t size)
{
    FileRecord file = recordAt(path, kind, size);
    file.id = id;
    // The modified time is fixed at 1700000000 seconds UTC, so every record, and any key built
    // from it, is the same across runs.
    file.modified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return file;
}

bool ViewFixtures::waitForIdle(const ThumbnailCache& cache)
{
    // decodesStarted is handed to waitUntil as the measure of progress, alongside the idle check
    // as the end condition.
    return waitUntil([&] { return cache.isIdle(); }, [&] { return cache.decodesStarted(); });
}
