#include "ThumbnailReaders.h"

#include "ImageReading.h"
#include "MediaReaders.h"
#include "PictureBounds.h"
#include "RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {
using PictureBounds::boundedEdge;
using PictureBounds::fitted;
using PictureBounds::pixelsWithin;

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

// A JPEG up to this size is read whole and decoded from memory, where its
// decoding can stop between rows; a larger one is left to Qt's reader.
constexpr int64_t kLargestJpegReadWhole = 64LL * 1024 * 1024;

// A file whose reads fail once the token is cancelled: Qt's readers cannot
// be stopped, but they decode as they read, a few kilobytes at a time, and
// most give up at the first read that fails. Qt's JPEG reader does not: it
// decodes the rest of the picture as if it were there (hence a JPEG is
// decoded on its own in picture()).
class StoppableFile : public QFile {
public:
    explicit StoppableFile(CancellationToken stop) : stop_(std::move(stop)) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (stop_.isCancelled())
            return -1;
        return QFile::readData(data, maxSize);
    }

private:
    CancellationToken stop_;
};

} // namespace

namespace ThumbnailReaders {

std::optional<QImage> picture(const QString& path, int maxEdge)
{
    return picture(path, maxEdge, CancellationToken{});
}

std::optional<QImage> picture(const QString& path, int maxEdge, const CancellationToken& stop)
{
    maxEdge = boundedEdge(maxEdge);
    silenceImageReaders();
    // Only a regular file, opened without following a link: a FIFO would hang the reader.
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    StoppableFile device(stop);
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
    QSize scaled = size;
    if (!palette && std::max(size.width(), size.height()) > maxEdge) {
        scaled = size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(scaled);
    }
    QImage image;
    bool handled = false;
    if (reader.format() == "jpeg" && file->size() <= kLargestJpegReadWhole) {
        // Read whole, then decoded where it can stop between rows.
        const std::optional<QByteArray> bytes = file->read(0, file->size());
        if (!bytes || stop.isCancelled())
            return std::nullopt;
        std::optional<QImage> decoded = ImageReading::stoppableJpeg(*bytes, scaled, stop, &handled);
        if (handled && !decoded)
            return std::nullopt;
        if (decoded)
            image = ImageReading::upright(std::move(*decoded), reader.transformation());
    }
    // A reader whose read failed may still hand back a picture, the part it
    // had not read filled in (JPEG): a stopped read gives none.
    if ((!handled && !reader.read(&image)) || image.isNull() || stop.isCancelled())
        return std::nullopt;
    if (image.depth() < 8 || image.format() == QImage::Format_Indexed8)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return fitted(image, maxEdge);
}

bool isHeif(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    return file && MediaReaders::isHeifFile(*file);
}

std::optional<QImage> heif(const QString& path, int maxEdge)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    const MediaReaders* readers = file ? MediaReaders::get() : nullptr;
    if (!readers)
        return std::nullopt;
    return readers->heif(file->procPath(), boundedEdge(maxEdge));
}

std::optional<QImage> videoFrame(const QString& path, int maxEdge, const VideoLimits& limits)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    const MediaReaders* readers = file ? MediaReaders::get() : nullptr;
    if (!readers)
        return std::nullopt;
    return readers->videoFrame(file->procPath(), boundedEdge(maxEdge), limits);
}

} // namespace ThumbnailReaders
