// Which copy of a group stays.
#include "DuplicateScanner.h"

#include "platform/StandardLocations.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

namespace {

QString stemOf(const QString& name)
{
    // The last extension goes, as a path's extension is removed: a leading
    // dot starts a name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString nameOf(const FileRecord& file)
{
    return file.name.isEmpty() ? file.path.section(QLatin1Char('/'), -1) : file.name;
}

// User-perceived characters, not bytes or code units.
qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The date a file is judged by; none counts as the distant future.
std::optional<QDateTime> keeperDate(const FileRecord& file)
{
    if (file.created && file.created->isValid())
        return file.created;
    if (file.modified && file.modified->isValid())
        return file.modified;
    return std::nullopt;
}

// Whether the first date is earlier; an undated file loses to a dated one.
// None when the dates are equal.
std::optional<bool> earlier(const FileRecord& candidate, const FileRecord& current)
{
    const std::optional<QDateTime> candidateDate = keeperDate(candidate);
    const std::optional<QDateTime> currentDate = keeperDate(current);
    if (candidateDate == currentDate)
        return std::nullopt;
    if (!candidateDate || !currentDate)
        return bool(candidateDate);
    return *candidateDate < *currentDate;
}

// Whether `candidate` should replace `current` as the keeper: the first test
// that tells them apart decides.
bool winsKeep(const FileRecord& candidate, const FileRecord& current, const QString& downloadsPrefix)
{
    const bool candidateCopy = DuplicateScanner::isCopyLikeName(nameOf(candidate));
    const bool currentCopy = DuplicateScanner::isCopyLikeName(nameOf(current));
    if (candidateCopy != currentCopy)
        return !candidateCopy;
    const bool candidateDownloaded = candidate.path.startsWith(downloadsPrefix);
    const bool currentDownloaded = current.path.startsWith(downloadsPrefix);
    if (candidateDownloaded != currentDownloaded)
        return !candidateDownloaded;
    if (const std::optional<bool> first = earlier(candidate, current))
        return *first;
    const qsizetype candidateLength = characterCount(candidate.path);
    const qsizetype currentLength = characterCount(current.path);
    return candidateLength < currentLength;
}

int64_t pixelCount(const FileRecord& file)
{
    if (!file.width || !file.height)
        return 0;
    return *file.width * *file.height;
}

// Formats that keep every pixel as it was: a copy saved from one of them
// as a JPEG has lost something, whatever its size.
bool isLossless(const FileRecord& file)
{
    static const QSet<QString> extensions{QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                          QStringLiteral("bmp"), QStringLiteral("ppm"), QStringLiteral("pgm"),
                                          QStringLiteral("pnm"), QStringLiteral("dng")};
    return extensions.contains(file.ext.toLower());
}

// Whether `candidate` should replace `current` as the picture to keep.
bool winsPictureKeep(const FileRecord& candidate, const FileRecord& current)
{
    const int64_t candidatePixels = pixelCount(candidate);
    const int64_t currentPixels = pixelCount(current);
    if (candidatePixels == 0 || currentPixels == 0) {
        // A picture whose size in pixels is not known yet may be the
        // largest: without both sizes, the larger file is the likelier
        // original, never a small lossless copy of it.
        if (candidate.size != current.size)
            return candidate.size > current.size;
        return earlier(candidate, current).value_or(false);
    }
    if (candidatePixels != currentPixels)
        return candidatePixels > currentPixels;
    // Of one size, the original: it was saved without loss, or came first
    // (an edit or a re-encoding is younger than what it was made from, and
    // brightening or a harsher encoding can make a file larger).
    const bool candidateLossless = isLossless(candidate);
    if (candidateLossless != isLossless(current))
        return candidateLossless;
    if (const std::optional<bool> first = earlier(candidate, current))
        return *first;
    return candidate.size > current.size;
}

} // namespace

namespace DuplicateScanner {

FileRecord chooseKeeper(const QList<FileRecord>& among)
{
    return chooseKeeper(among, downloadsFolder());
}

FileRecord chooseKeeper(const QList<FileRecord>& among, const QString& downloadsFolder)
{
    Q_ASSERT(!among.isEmpty());
    const QString prefix = downloadsFolder + QLatin1Char('/');
    FileRecord keeper = among.first();
    for (qsizetype i = 1; i < among.size(); ++i) {
        if (winsKeep(among[i], keeper, prefix))
            keeper = among[i];
    }
    return keeper;
}

qsizetype choosePictureKeeper(const QList<FileRecord>& among)
{
    Q_ASSERT(!among.isEmpty());
    qsizetype keeper = 0;
    for (qsizetype i = 1; i < among.size(); ++i) {
        if (winsPictureKeep(among[i], among[keeper]))
            keeper = i;
    }
    return keeper;
}

bool isCopyLikeName(const QString& name)
{
    static const QRegularExpression copyLike(QStringLiteral("( copy( \\d+)?| \\(\\d+\\)|-copy|_copy)$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    return copyLike.match(stemOf(name).toLower()).hasMatch();
}

QString downloadsFolder()
{
    const QString path = StandardLocations::downloads();
    return path.isEmpty() ? QStringLiteral("~/Downloads") : path;
}

} // namespace DuplicateScanner
