/*
 * Gives FileRecord an equality and a hash that agree: texts are compared and hashed in composed
 * (NFC) form, and dates as millisecond instants, so records that compare equal also hash equal.
 * Records are read from SQL rows by column name. fromRows() looks the column positions up once for
 * each distinct column set rather than once per row. A name is also tested against a few
 * screenshot prefixes on whole-character boundaries.
 */
#include "FileRecord.h"

#include <algorithm>
#include <array>

#include "SQLiteDatabase.h"

#include <QHashFunctions>
#include <QTextBoundaryFinder>

namespace {
// Used by both the comparison and the hash, so a precomposed é and an e followed by a combining
// accent compare and hash alike.
QString canonical(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

// Identical strings return before either side is normalized.
bool sameText(const QString& a, const QString& b) { return a == b || canonical(a) == canonical(b); }

// Two absent texts are equal; an absent text never equals a present one, even an empty one.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameText(*a, *b);
}

// Compared as instants, so the same moment written in two time zones is equal.
bool sameDate(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}

size_t hashText(const QString& text, size_t seed) { return qHash(canonical(text), seed); }

// Presence is mixed in first, so an absent text and a present empty text hash apart, as sameText()
// keeps them apart.
size_t hashText(const std::optional<QString>& text, size_t seed)
{
    seed = qHashMulti(seed, text.has_value());
    return text ? hashText(*text, seed) : seed;
}

size_t hashDate(const std::optional<QDateTime>& date, size_t seed)
{
    seed = qHashMulti(seed, date.has_value());
    return date ? qHashMulti(seed, date->toMSecsSinceEpoch()) : seed;
}

template <typename T>
size_t hashValue(const std::optional<T>& value, size_t seed)
{
    seed = qHashMulti(seed, value.has_value());
    if (!value)
        return seed;
    // The zero test sends -0.0 to 0.0: the two compare equal, so they must hash alike.
    if constexpr (std::is_floating_point_v<T>)
        return qHashMulti(seed, *value == 0 ? T(0) : *value);
    else
        return qHashMulti(seed, *value);
}
} // namespace

// An invalid date counts as absent. For example, a file modified at 09:00 and added at 14:00 gives
// 14:00; with only a modification date, that date is returned.
std::optional<QDateTime> FileRecord::recencyDate() const
{
    const bool hasModified = modified && modified->isValid();
    const bool hasAdded = added && added->isValid();
    if (hasModified && hasAdded)
        return std::max(*modified, *added);
    if (hasModified)
        return modified;
    if (hasAdded)
        return added;
    return std::nullopt;
}

// originsUnread is left out here and in qHash, so no two records differ by it.
bool FileRecord::operator==(const FileRecord& o) const
{
    return id == o.id && sameText(path, o.path) && sameText(name, o.name) && sameText(ext, o.ext) &&
           sameText(uti, o.uti) && kind == o.kind && size == o.size && sameDate(created, o.created) &&
           sameDate(modified, o.modified) && sameDate(added, o.added) && sameDate(opened, o.opened) &&
           sameText(sourceID, o.sourceID) && sameText(sourceURL, o.sourceURL) && sameText(bundleID, o.bundleID) &&
           isScreenshot == o.isScreenshot && width == o.width && height == o.height && duration == o.duration &&
           pages == o.pages && sameText(sha256, o.sha256) && sameText(textExcerpt, o.textExcerpt);
}

// Hashes the same fields in the same forms operator== compares them in, so equal records hash
// equal.
size_t qHash(const FileRecord& r, size_t seed)
{
    seed = qHashMulti(seed, r.id);
    seed = hashText(r.path, seed);
    seed = hashText(r.name, seed);
    seed = hashText(r.ext, seed);
    seed = hashText(r.uti, seed);
    seed = qHashMulti(seed, int(r.kind), r.size);
    seed = hashDate(r.created, seed);
    seed = hashDate(r.modified, seed);
    seed = hashDate(r.added, seed);
    seed = hashDate(r.opened, seed);
    seed = hashText(r.sourceID, seed);
    seed = hashText(r.sourceURL, seed);
    seed = hashText(r.bundleID, seed);
    seed = qHashMulti(seed, r.isScreenshot);
    seed = hashValue(r.width, seed);
    seed = hashValue(r.height, seed);
    seed = hashValue(r.duration, seed);
    seed = hashValue(r.pages, seed);
    seed = hashText(r.sha256, seed);
    return hashText(r.textExcerpt, seed);
}

namespace {
// The columns a record reads, in the order of `RecordColumns`.
constexpr std::array<const char*, 21> kRecordColumns{
    "id",       "path",   "name",   "ext",        "uti",       "kind",          "size",
    "created",  "modified", "added", "opened",    "source",    "source_url",    "bundle_id",
    "is_screenshot", "width", "height", "duration", "pages",   "sha256",        "text_excerpt"};

// Where each of those columns sits in a statement's rows.
using RecordColumns = std::array<int, kRecordColumns.size()>;

// Position i holds the row's index for kRecordColumns[i], so recordOf()'s at[0] to at[20] follow
// that array's order.
RecordColumns recordColumns(const SQLRow& row)
{
    RecordColumns at{};
    for (size_t i = 0; i < kRecordColumns.size(); ++i)
        at[i] = row.indexOf(QLatin1String(kRecordColumns[i]));
    return at;
}

// Missing values fall back: id and size to 0, path, name and ext to empty text, and the optional
// fields stay empty.
FileRecord recordOf(const SQLRow& row, const RecordColumns& at)
{
    FileRecord r;
    r.id = row.integerAt(at[0]).value_or(0);
    r.path = row.stringAt(at[1]).value_or(QString());
    r.name = row.stringAt(at[2]).value_or(QString());
    r.ext = row.stringAt(at[3]).value_or(QString());
    r.uti = row.stringAt(at[4]);
    // An absent kind, or a name no kind is stored under, reads as Other.
    r.kind = FileKinds::fromString(row.stringAt(at[5]).value_or(QString())).value_or(FileKind::Other);
    r.size = row.integerAt(at[6]).value_or(0);
    r.created = row.dateAt(at[7]);
    r.modified = row.dateAt(at[8]);
    r.added = row.dateAt(at[9]);
    r.opened = row.dateAt(at[10]);
    r.sourceID = row.stringAt(at[11]);
    r.sourceURL = row.stringAt(at[12]);
    r.bundleID = row.stringAt(at[13]);
    // Any nonzero integer reads as true.
    r.isScreenshot = row.integerAt(at[14]).value_or(0) != 0;
    r.width = row.integerAt(at[15]);
    r.height = row.integerAt(at[16]);
    r.duration = row.realAt(at[17]);
    r.pages = row.integerAt(at[18]);
    r.sha256 = row.stringAt(at[19]);
    r.textExcerpt = row.stringAt(at[20]);
    return r;
}
} // namespace

FileRecord FileRecord::fromRow(const SQLRow& row)
{
    return recordOf(row, recordColumns(row));
}

QList<FileRecord> FileRecord::fromRows(const QList<SQLRow>& rows)
{
    QList<FileRecord> records;
    if (rows.isEmpty())
        return records;
    records.reserve(rows.size());
    // The rows of one statement share their columns: they are found once.
    RecordColumns at = recordColumns(rows.first());
    // Rows are told apart by the address of their column set. For example, 1000 rows of one
    // statement cost one lookup, and a row with another set starts a new one.
    const SQLRow::Columns* columns = &rows.first().columns();
    for (const SQLRow& row : rows) {
        if (&row.columns() != columns) {
            columns = &row.columns();
            at = recordColumns(row);
        }
        records.append(recordOf(row, at));
    }
    return records;
}

// Screenshot names. Lower-cased, then compared in composed form, so a name
// whose é is stored decomposed matches too; the prefix must end on a character
// boundary (a combining mark after it would change its last character).
bool FileRecord::isScreenshotName(const QString& name)
{
    static const std::array<QString, 6> prefixes{
        QStringLiteral("screenshot "), QStringLiteral("screen shot "),
        QStringLiteral("cleanshot "),  QStringLiteral("screen recording "),
        QStringLiteral("screenshot_"), QStringLiteral("capture d\u2019\u00e9cran"),
    };
    // Lower-cased first, then composed, so the prefixes must be written lower-case and in composed
    // form to match.
    const QString lowered = name.toLower().normalized(QString::NormalizationForm_C);
    for (const QString& prefix : prefixes) {
        if (!lowered.startsWith(prefix))
            continue;
        // A name that is exactly a prefix counts as a screenshot.
        if (lowered.size() == prefix.size())
            return true;
        // For "screenshot 1.png", position 11 falls before the "1", which is a boundary, so the
        // name matches.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lowered);
        finder.setPosition(prefix.size());
        if (finder.isAtBoundary())
            return true;
    }
    return false;
}
