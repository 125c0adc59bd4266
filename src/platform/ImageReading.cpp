#include "ImageReading.h"

#include "RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <mutex>

namespace {
// A QFile over the regular file's descriptor: the reader sees only what was
// checked, never a link or a FIFO put in its place.
struct OpenedPicture {
    RegularFile file;
    QFile device;
    explicit OpenedPicture(RegularFile opened) : file(std::move(opened)) {}
};

std::unique_ptr<OpenedPicture> openPicture(const QString& path)
{
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return nullptr;
    auto picture = std::make_unique<OpenedPicture>(std::move(*file));
    if (!picture->device.open(picture->file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    return picture;
}

std::optional<QImage> decode(QIODevice* device, int maxEdge)
{
    // A process-wide setting of Qt's readers: set it once.
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(ImageReading::kAllocationLimitMB); });
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * int64_t(size.height()) > ImageReading::kMaxPixels)
        return std::nullopt;
    if (size.isValid() && maxEdge > 0 && std::max(size.width(), size.height()) > maxEdge &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Readers that can (JPEG) decode straight to the smaller size.
        QSize scaled = size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio);
        scaled = scaled.expandedTo(QSize(1, 1));
        // A rotated picture is scaled before it is turned: the box is square.
        reader.setScaledSize(scaled);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (maxEdge > 0 && std::max(image.width(), image.height()) > maxEdge)
        image = image.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
} // namespace

std::optional<QSize> ImageReading::pixelSize(const QString& path)
{
    std::unique_ptr<OpenedPicture> picture = openPicture(path);
    if (!picture)
        return std::nullopt;
    QImageReader reader(&picture->device);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> ImageReading::thumbnail(const QString& path, int maxEdge)
{
    std::unique_ptr<OpenedPicture> picture = openPicture(path);
    if (!picture)
        return std::nullopt;
    return decode(&picture->device, maxEdge);
}

std::optional<QImage> ImageReading::thumbnail(const QByteArray& data, int maxEdge)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(&buffer, maxEdge);
}
