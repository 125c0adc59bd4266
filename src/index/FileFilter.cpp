/*
 * Maps date fields and sort orders to and from their stored names, writes ORDER BY text for each
 * sort, and turns a FileFilter into a parameterised SQL condition over the alias f. Name lookups
 * scan small constexpr tables in order. whereClause returns its bind values in the same order as
 * its question marks. Kinds and extensions form one OR group, and every other criterion is joined
 * to it with AND. Equality compares dates by instant rather than by QDateTime representation.
 */
#include "FileFilter.h"

#include <algorithm>
#include <array>

namespace {
// name() falls back to the first entry for a value that is not listed, and value() matches names
// exactly and case-sensitively, giving none for an unknown name.
template <typename Enum, size_t N>
struct NameTable {
    std::array<std::pair<Enum, const char*>, N> entries;

    QString name(Enum value) const
    {
        for (const auto& [e, n] : entries)
            if (e == value)
                return QString::fromLatin1(n);
        return QString::fromLatin1(entries[0].second);
    }
    std::optional<Enum> value(const QString& name) const
    {
        for (const auto& [e, n] : entries)
            if (name == QLatin1String(n))
                return e;
        return std::nullopt;
    }
    QList<Enum> all() const
    {
        QList<Enum> list;
        for (const auto& entry : entries)
            list.append(entry.first);
        return list;
    }
};

// Modified comes first, so it is the name that an unlisted DateField falls back to.
constexpr NameTable<DateField, 4> kDateFields{{{
    {DateField::Modified, "modified"},
    {DateField::Added, "added"},
    {DateField::Opened, "opened"},
    {DateField::Created, "created"},
}}};

constexpr NameTable<FileSort, 4> kSorts{{{
    {FileSort::Recent, "recent"},
    {FileSort::Name, "name"},
    {FileSort::Size, "size"},
    {FileSort::Kind, "kind"},
}}};

// The sort gives equal sets the same bind list whatever QSet's iteration order happens to be.
QStringList sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// A count of 3 gives "?,?,?" and a count of 0 gives an empty string; the callers only pass sets
// that are not empty.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

// SQLite's substr counts code points; QString counts UTF-16 units.
int64_t codePoints(const QString& text)
{
    int64_t count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once and a lone surrogate also counts once; for example, "a😀/"
        // gives 3.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}
} // namespace

const QList<DateField>& DateFields::all()
{
    static const QList<DateField> list = kDateFields.all();
    return list;
}
QString DateFields::toString(DateField field) { return kDateFields.name(field); }
std::optional<DateField> DateFields::fromString(const QString& name) { return kDateFields.value(name); }

const QList<FileSort>& FileSorts::all()
{
    static const QList<FileSort> list = kSorts.all();
    return list;
}
QString FileSorts::toString(FileSort sort) { return kSorts.name(sort); }
std::optional<FileSort> FileSorts::fromString(const QString& name) { return kSorts.value(name); }

QString FileSorts::orderBy(FileSort sort, bool byIndex)
{
    // Each order is that of an index of the library (ties by id, which every
    // index holds last), so a listing can walk it; the recent expression is
    // written exactly as its index states it. A unary plus keeps the same
    // order from matching any index.
    const QString plus = byIndex ? QString() : QStringLiteral("+");
    // Size breaks out of the switch to the final return, which also serves any value not listed.
    switch (sort) {
    case FileSort::Recent:
        return plus + QStringLiteral("MAX(COALESCE(f.modified, 0), COALESCE(f.added, 0)) DESC, f.id");
    case FileSort::Name:
        return plus + QStringLiteral("f.name COLLATE NOCASE ASC, f.id");
    case FileSort::Size:
        break;
    case FileSort::Kind:
        // With byIndex false this gives "+f.kind ASC, +f.name COLLATE NOCASE ASC, f.id".
        return plus + QStringLiteral("f.kind ASC, ") + plus + QStringLiteral("f.name COLLATE NOCASE ASC, f.id");
    }
    return plus + QStringLiteral("f.size DESC, f.id");
}

FileFilter::Condition FileFilter::whereClause() const
{
    QStringList clauses;
    QList<SQLValue> binds;

    QStringList group;
    if (!kinds.isEmpty()) {
        // Distinct kinds can share a name, so the placeholder count comes from the set of names,
        // which keeps it equal to the number of binds.
        QSet<QString> names;
        for (FileKind kind : kinds)
            names.insert(FileKinds::toString(kind));
        group.append(QStringLiteral("f.kind IN (%1)").arg(placeholders(names.size())));
        for (const QString& name : sorted(names))
            binds.append(SQLValue::text(name));
    }
    if (!extensions.isEmpty()) {
        group.append(QStringLiteral("f.ext IN (%1)").arg(placeholders(extensions.size())));
        for (const QString& ext : sorted(extensions))
            binds.append(SQLValue::text(ext));
    }
    if (!group.isEmpty())
        clauses.append(QLatin1Char('(') + group.join(QStringLiteral(" OR ")) + QLatin1Char(')'));

    // The column is spliced into the SQL text, which is possible only because its name comes from
    // the fixed table and not from user input.
    const QString column = DateFields::toString(dateField);
    if (dateFrom) {
        clauses.append(QStringLiteral("f.%1 >= ?").arg(column));
        binds.append(SQLValue::date(dateFrom));
    }
    if (dateTo) {
        // The date range is half-open, [dateFrom, dateTo), while the size limits below include
        // both ends.
        clauses.append(QStringLiteral("f.%1 < ?").arg(column));
        binds.append(SQLValue::date(dateTo));
    }
    if (minSize) {
        clauses.append(QStringLiteral("f.size >= ?"));
        binds.append(SQLValue::integer(*minSize));
    }
    if (maxSize) {
        clauses.append(QStringLiteral("f.size <= ?"));
        binds.append(SQLValue::integer(*maxSize));
    }
    if (!sources.isEmpty()) {
        clauses.append(QStringLiteral("f.source IN (%1)").arg(placeholders(sources.size())));
        for (const QString& source : sorted(sources))
            binds.append(SQLValue::text(source));
    }
    if (screenshotsOnly)
        clauses.append(QStringLiteral("f.is_screenshot = 1"));
    if (folder) {
        QString prefix = *folder;
        // The trailing slash stops "/a/b" from also matching "/a/bc/x". With it, "/a/b" binds the
        // length 5 and the text "/a/b/".
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        clauses.append(QStringLiteral("substr(f.path, 1, ?) = ?"));
        binds.append(SQLValue::integer(codePoints(prefix)));
        binds.append(SQLValue::text(prefix));
    }
    if (clauses.isEmpty())
        return {QStringLiteral("1"), {}};
    return {clauses.join(QStringLiteral(" AND ")), binds};
}

namespace {
bool sameInstant(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Two absent dates compare equal, and present ones compare by milliseconds, so the same
    // instant held in different time zones counts as equal.
    return !a || a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}
} // namespace

bool FileFilter::operator==(const FileFilter& o) const
{
    return kinds == o.kinds && extensions == o.extensions && dateField == o.dateField &&
           sameInstant(dateFrom, o.dateFrom) && sameInstant(dateTo, o.dateTo) && minSize == o.minSize &&
           maxSize == o.maxSize && sources == o.sources && screenshotsOnly == o.screenshotsOnly && folder == o.folder;
}
