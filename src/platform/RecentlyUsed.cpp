/*
 * Parses the desktop's XBEL bookmark file into a map from local file path to the latest date found
 * for it, and keeps one parsed copy that is reread only when the file changes. parse walks the XML
 * as a stream: each bookmark element starts a new entry, its own dates and those of its
 * application children feed one running maximum, and finish stores the entry when the bookmark
 * closes or the next one opens. load reads the file through RegularFile under a size cap.
 * RecentlyUsedCache::current compares a stat stamp under its mutex and swaps in a freshly loaded
 * shared list when the stamp differs.
 */
#include "RecentlyUsed.h"

#include "NativePath.h"
#include "RegularFile.h"
#include "StandardLocations.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace {
// The bookmark file grows with use but stays small; anything far larger is
// not a bookmark file worth reading.
constexpr int64_t kLargestFile = 64 * 1024 * 1024;

// Parses an ISO 8601 date with optional milliseconds and converts it to UTC, so dates written with
// different offsets compare correctly; an empty or unparsable attribute gives none.
std::optional<QDateTime> isoDate(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

void keepLatest(std::optional<QDateTime>& latest, const std::optional<QDateTime>& candidate)
{
    if (candidate && (!latest || *candidate > *latest))
        latest = candidate;
}
} // namespace

RecentlyUsedList RecentlyUsedList::parse(const QByteArray& xbel)
{
    RecentlyUsedList list;
    QXmlStreamReader xml(xbel);
    QString current;
    std::optional<QDateTime> latest;
    // Stores the pending bookmark only when it has both a local path and a date, and keeps the
    // later date when the same path appears twice; it then resets both, so the next bookmark
    // starts clean.
    auto finish = [&] {
        if (!current.isEmpty() && latest) {
            auto existing = list.lastUsed_.constFind(current);
            if (existing == list.lastUsed_.constEnd() || *latest > *existing)
                list.lastUsed_.insert(current, *latest);
        }
        current.clear();
        latest.reset();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QLatin1String("bookmark") && xml.namespaceUri().isEmpty()) {
                finish();
                const QUrl url(attributes.value(QLatin1String("href")).toString(), QUrl::StrictMode);
                // Only file URLs with no host become paths; any other href leaves current empty,
                // so the application branch and finish both ignore that bookmark.
                if (url.isValid() && url.isLocalFile() && url.host().isEmpty())
                    current = NativePath::fromFileUrl(url);
                keepLatest(latest, isoDate(attributes.value(QLatin1String("modified"))));
                keepLatest(latest, isoDate(attributes.value(QLatin1String("visited"))));
            } else if (name == QLatin1String("application") && !current.isEmpty()) {
                // Each application that opened the file keeps its own date;
                // older writers keep seconds since 1970 under "timestamp".
                keepLatest(latest, isoDate(attributes.value(QLatin1String("modified"))));
                bool ok = false;
                const qint64 seconds = attributes.value(QLatin1String("timestamp")).toLongLong(&ok);
                if (ok && seconds > 0)
                    keepLatest(latest, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("bookmark") &&
                   xml.namespaceUri().isEmpty()) {
            finish();
        }
    }
    // A file cut off mid-write still gives the bookmarks before the cut; the
    // one being read when it broke off is dropped.
    return list;
}

RecentlyUsedList RecentlyUsedList::load(const QString& file)
{
    const std::optional<RegularFile> opened = RegularFile::open(file);
    if (!opened || opened->size() > kLargestFile)
        return {};
    const std::optional<QByteArray> bytes = opened->read(0, kLargestFile);
    if (!bytes)
        return {};
    return parse(*bytes);
}

std::optional<QDateTime> RecentlyUsedList::lastUsed(const QString& path) const
{
    const auto found = lastUsed_.constFind(path);
    if (found == lastUsed_.constEnd())
        return std::nullopt;
    return *found;
}

RecentlyUsedCache::RecentlyUsedCache(QString file) : file_(std::move(file)) {}

QString RecentlyUsedCache::defaultFile()
{
    return StandardLocations::dataHome() + QStringLiteral("/recently-used.xbel");
}

std::shared_ptr<const RecentlyUsedList> RecentlyUsedCache::current()
{
    const std::optional<FileStatus> status = FileStatus::of(file_);
    Stamp stamp;
    // A missing file leaves a default Stamp (size -1); it compares equal on the next call, so the
    // empty list is not rebuilt every time.
    if (status)
        stamp = Stamp{status->inode, status->size, status->modified};
    std::lock_guard lock(mutex_);
    if (!list_ || !stamp_ || !(*stamp_ == stamp)) {
        // Callers still holding the previous shared_ptr keep their list; the swap only changes
        // what later calls return.
        list_ = std::make_shared<const RecentlyUsedList>(status ? RecentlyUsedList::load(file_)
                                                                : RecentlyUsedList());
        stamp_ = stamp;
    }
    return list_;
}
