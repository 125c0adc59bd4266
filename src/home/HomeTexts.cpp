/*
 * Turns the models' raw figures into the words and numbers the home dashboard shows. Each function
 * is a pure mapping from its arguments to a string, list or flag, with no shared state except the
 * grid's static kind list. Number and size wording comes from Formatters. Empty, zero and negative
 * inputs each get their own placeholder text.
 */
#include "HomeTexts.h"

#include "views/Formatters.h"

#include <algorithm>

QString HomeTexts::greeting(int hour, const QString& fullName)
{
    // Hours 5 to 11 are morning and 12 to 17 afternoon. Every other value, including 4, 18 or an
    // out-of-range hour such as 25 or -1, falls through to evening.
    QString text = hour >= 5 && hour <= 11    ? QStringLiteral("Good morning")
                   : hour >= 12 && hour <= 17 ? QStringLiteral("Good afternoon")
                                              : QStringLiteral("Good evening");
    // Skipping empty parts means leading or doubled spaces still yield the first real word. "  Ada
    // Lovelace" gives "Ada". An empty or all-space name gives no words, so no comma is added.
    const QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && !words.first().isEmpty())
        text += QStringLiteral(", ") + words.first();
    return text;
}

QString HomeTexts::subtitle(int64_t totalCount, int64_t totalBytes, bool indexingBusy)
{
    // A count below 1, including a negative one, reads as an empty library. totalBytes is then
    // ignored, and only indexingBusy picks the text.
    if (totalCount < 1)
        return indexingBusy ? QStringLiteral("Getting to know your computer\u2026")
                            : QStringLiteral("Your files, beautifully organised.");
    // For example, 3 items of some size read "3 items · <size> across your computer", with the dot
    // separating count and size.
    return Formatters::counted(totalCount, QStringLiteral("item"), QStringLiteral("items")) +
           QStringLiteral(" \u00b7 ") + Formatters::fileSize(totalBytes) + QStringLiteral(" across your computer");
}

QString HomeTexts::kindLabel(FileKind kind)
{
    switch (kind) {
    case FileKind::Image: return QStringLiteral("Images");
    case FileKind::Video: return QStringLiteral("Videos");
    case FileKind::Audio: return QStringLiteral("Music");
    case FileKind::Document: return QStringLiteral("Documents");
    case FileKind::Archive: return QStringLiteral("Archives");
    case FileKind::App: return QStringLiteral("Apps");
    // Other breaks out to the shared fallback after the switch. That fallback also covers any
    // value outside the listed enumerators.
    case FileKind::Other: break;
    }
    return QStringLiteral("Other");
}

const QList<FileKind>& HomeTexts::gridKinds()
{
    // The list is built once, on the first call, and returned by reference. It holds six kinds and
    // leaves out Other.
    static const QList<FileKind> kinds = {FileKind::Image,    FileKind::Video,   FileKind::Audio,
                                          FileKind::Document, FileKind::Archive, FileKind::App};
    return kinds;
}

// The test is on count alone. A stat with count 0 but some bytes still reads as empty.
bool HomeTexts::tileFilled(const std::optional<KindStat>& stat) { return stat && stat->count != 0; }

QString HomeTexts::tileCountLine(const std::optional<KindStat>& stat)
{
    if (!tileFilled(stat))
        return QStringLiteral("No files yet");
    // A count of 1 reads "1 item" and anything else reads "N items". Zero never reaches here,
    // because tileFilled rejects it.
    return Formatters::count(stat->count) + (stat->count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString HomeTexts::tileSizeLine(const std::optional<KindStat>& stat)
{
    // The dash stands in for the size whenever the tile is empty.
    return tileFilled(stat) ? Formatters::fileSize(stat->bytes) : QStringLiteral("\u2014");
}

QList<HomeTexts::StorageSegment> HomeTexts::storageSegments(const QMap<FileKind, KindStat>& stats,
                                                            int64_t totalBytes)
{
    // Clamping the divisor to 1 avoids dividing by zero. With totalBytes 0, a kind of 500 bytes
    // gets share 500, not a fraction.
    const double total = totalBytes < 1 ? 1.0 : double(totalBytes);
    QList<StorageSegment> segments;
    // Walking FileKinds::all() fixes the order before sorting. Kinds absent from stats, or with
    // zero or negative bytes, get no segment.
    for (FileKind kind : FileKinds::all()) {
        const auto stat = stats.constFind(kind);
        if (stat != stats.constEnd() && stat->bytes > 0)
            segments.append({kind, stat->bytes, double(stat->bytes) / total});
    }
    // The stable sort keeps the FileKinds::all() order among kinds with equal bytes.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const StorageSegment& a, const StorageSegment& b) { return a.bytes > b.bytes; });
    return segments;
}

QString HomeTexts::storageSubtitle(int64_t totalBytes)
{
    return Formatters::fileSize(totalBytes) + QStringLiteral(" indexed");
}

QString HomeTexts::cleanUpValue(int64_t cleanupBytes)
{
    // Zero or negative bytes read "All tidy" rather than a size of nothing.
    return cleanupBytes < 1 ? QStringLiteral("All tidy") : Formatters::fileSize(cleanupBytes);
}

QString HomeTexts::cleanUpDetail(int64_t cleanupBytes)
{
    return cleanupBytes < 1 ? QStringLiteral("Nothing obvious to remove") : QStringLiteral("you could free up safely");
}

QString HomeTexts::duplicatesValue(const std::optional<QDateTime>& lastScan, int64_t copies, int64_t similar)
{
    if (!lastScan)
        return QStringLiteral("Scan");
    // Before any scan the tile offers "Scan". Copies win whenever they are positive. With copies 0
    // and similar 4 MB, the similar figure is shown. When both are below 1, copies (0) is
    // formatted.
    return Formatters::fileSize(copies > 0 || similar < 1 ? copies : similar);
}

QString HomeTexts::duplicatesDetail(const std::optional<QDateTime>& lastScan, int64_t copies, int64_t similar)
{
    if (!lastScan)
        return QStringLiteral("Find identical files and similar photos");
    // These checks mirror duplicatesValue's choice. When similar is below 1, the copies wording is
    // used even if copies is also 0.
    if (similar < 1)
        return QStringLiteral("taken up by copies");
    if (copies < 1)
        return QStringLiteral("in similar photos");
    return QStringLiteral("taken up by copies, ") + Formatters::fileSize(similar) +
           QStringLiteral(" more in similar photos");
}

QString HomeTexts::meetingsValue(bool recording)
{
    return recording ? QStringLiteral("Recording") : QStringLiteral("Record");
}

QString HomeTexts::meetingsDetail(const std::optional<QString>& newestTitle)
{
    if (!newestTitle)
        return QStringLiteral("Transcribed on your computer, written up by Claude");
    // An empty stored title is shown as "Untitled meeting" rather than an empty name.
    return QStringLiteral("Last: ") + (newestTitle->isEmpty() ? QStringLiteral("Untitled meeting") : *newestTitle);
}

QString HomeTexts::recentsEmptyText(bool indexingBusy)
{
    return indexingBusy ? QStringLiteral("Your recent files will appear here in a moment.")
                        : QStringLiteral("No recent files yet.");
}

QString HomeTexts::downloadSourcesPromise()
{
    return QStringLiteral("Gmail, Slack, ChatGPT and other sites, when your browser records a download's address.");
}

QString HomeTexts::sourceCountLine(int64_t count)
{
    // Only exactly 1 takes the singular, so 0 reads "0 files".
    return Formatters::count(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

std::optional<QString> HomeTexts::searchRequest(const QString& text)
{
    // trimmed() strips white space, including line ends, from both ends. An all-space submission
    // becomes empty and yields no request.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
