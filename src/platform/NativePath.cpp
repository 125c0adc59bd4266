#include "NativePath.h"

#include "Utf8.h"

#include <QStringView>

namespace {
constexpr char16_t kFirstRaw = 0xEF80;
constexpr char16_t kLastRaw = 0xEFFF;

bool isRawMark(char16_t c)
{
    return c >= kFirstRaw && c <= kLastRaw;
}

// U+EF80..U+EFFF in UTF-8: EE BE 80 .. EE BF BF.
bool startsRawMark(const unsigned char* p, std::size_t left)
{
    return left >= 3 && p[0] == 0xEE && (p[1] == 0xBE || p[1] == 0xBF);
}

// Length of the well-formed sequence at `p`, or 0.
std::size_t wellFormedLength(const unsigned char* p, std::size_t left)
{
    const unsigned char lead = p[0];
    std::size_t length = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || length > left)
        return 0;
    return Utf8::isValid(reinterpret_cast<const char*>(p), length) ? length : 0;
}

bool needsMarks(const char* data, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (p[i] == 0xEE && (p[i + 1] == 0xBE || p[i + 1] == 0xBF))
            return true;
    }
    return !Utf8::isValid(data, size);
}
} // namespace

QByteArray NativePath::toNative(const QString& path)
{
    if (!hasRawBytes(path))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes += QStringView(path).sliced(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path.at(i).unicode();
        if (!isRawMark(c))
            continue;
        flush(i);
        bytes += char(c - kFirstRaw + 0x80);
        runStart = i + 1;
    }
    flush(path.size());
    return bytes;
}

QString NativePath::fromNative(const char* data, std::size_t size)
{
    if (!needsMarks(data, size))
        return QString::fromUtf8(data, qsizetype(size));
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    QString text;
    text.reserve(qsizetype(size));
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t end) {
        if (end > runStart)
            text += QString::fromUtf8(data + runStart, qsizetype(end - runStart));
    };
    std::size_t i = 0;
    while (i < size) {
        std::size_t length = wellFormedLength(p + i, size - i);
        const bool marked = length == 0 || startsRawMark(p + i, size - i);
        if (!marked) {
            i += length;
            continue;
        }
        flush(i);
        // A genuine character of the marks' own range is written byte by
        // byte too, so reading the form back cannot mistake it for bytes.
        length = length == 0 ? 1 : length;
        for (std::size_t k = 0; k < length; ++k)
            text += QChar(char16_t(kFirstRaw + (p[i + k] - 0x80)));
        i += length;
        runStart = i;
    }
    flush(size);
    return text;
}

bool NativePath::hasRawBytes(const QString& path)
{
    for (const QChar c : path) {
        if (isRawMark(c.unicode()))
            return true;
    }
    return false;
}

QString NativePath::displayed(const QString& path)
{
    if (!hasRawBytes(path))
        return path;
    // Qt shows each byte that starts no well-formed sequence as U+FFFD; a
    // genuine character of the marks' range comes back as itself.
    return QString::fromUtf8(toNative(path));
}

QUrl NativePath::fileUrl(const QString& path)
{
    if (!hasRawBytes(path))
        return QUrl::fromLocalFile(path);
    // Bytes that are not text stay percent-encoded inside QUrl (it keeps
    // what it cannot decode), so its encoded form carries the real bytes.
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(toNative(path).toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

QString NativePath::fromFileUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool NativePath::isWithin(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}
