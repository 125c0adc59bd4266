#pragma once

#include "index/FileKind.h"
#include "index/QueryTypes.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// The words and figures of the home dashboard, computed from the models'
// values so that every rule can be tried without a screen.
namespace HomeTexts {

// "Good morning" (5–11), "Good afternoon" (12–17) or "Good evening", with
// ", " and the first word of `fullName` when it has one.
QString greeting(int hour, const QString& fullName);

// The line under the greeting: the library's size, or while it is empty
// whether indexing is still at work.
QString subtitle(int64_t totalCount, int64_t totalBytes, bool indexingBusy);

// The label of a kind ("Images", "Music", …).
QString kindLabel(FileKind kind);
// The kinds of the category grid, in order (never other).
const QList<FileKind>& gridKinds();

// A tile's count line and size line; a kind without files (no stat, or one
// of 0 files) reads "No files yet" and "—".
bool tileFilled(const std::optional<KindStat>& stat);
QString tileCountLine(const std::optional<KindStat>& stat);
QString tileSizeLine(const std::optional<KindStat>& stat);

struct StorageSegment {
    FileKind kind = FileKind::Other;
    int64_t bytes = 0;
    // Of the whole library's bytes, 0…1.
    double share = 0;
    bool operator==(const StorageSegment&) const = default;
};
// One segment per kind with bytes, largest first (kinds in declared order on
// a tie); shares of `totalBytes`, or of 1 byte when it is below 1.
QList<StorageSegment> storageSegments(const QMap<FileKind, KindStat>& stats, int64_t totalBytes);
QString storageSubtitle(int64_t totalBytes);

QString cleanUpValue(int64_t cleanupBytes);
QString cleanUpDetail(int64_t cleanupBytes);
// What the last scan left to free, as the Duplicates screen says it: the
// copies' figure ("taken up by copies"), the similar photos' beside it when
// there are some, or theirs alone when no copies are left.
QString duplicatesValue(const std::optional<QDateTime>& lastScan, int64_t copies, int64_t similar);
QString duplicatesDetail(const std::optional<QDateTime>& lastScan, int64_t copies, int64_t similar);
QString meetingsValue(bool recording);
// `newestTitle` is the title of the meeting that started last, none without meetings.
QString meetingsDetail(const std::optional<QString>& newestTitle);

QString recentsEmptyText(bool indexingBusy);

// The welcome's promise about download sources. This computer records only
// the web address a browser (or wget, curl) saved a download from, never the
// application behind it: the sources it names are sites known by address.
QString downloadSourcesPromise();

// "1 file", "2,048 files".
QString sourceCountLine(int64_t count);
// How many download sources the strip shows at most.
constexpr int sourcesShown = 10;

// The request a search submission hands on: the text trimmed of white space
// and line ends, or none when nothing is left.
std::optional<QString> searchRequest(const QString& text);

} // namespace HomeTexts
