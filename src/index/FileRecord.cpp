#include "FileRecord.h"

#include "SQLiteDatabase.h"

#include <QHashFunctions>

namespace {
QString canonical(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

bool sameText(const QString& a, const QString& b) { return a == b || canonical(a) == canonical(b); }

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameText(*a, *b);
}

bool sameDate(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}

size_t hashText(const QString& text, size_t seed) { return qHash(canonical(text), seed); }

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
    if constexpr (std::is_floating_point_v<T>)
        return qHashMulti(seed, *value == 0 ? T(0) : *value);
    else
        return qHashMulti(seed, *value);
}
} // namespace

bool FileRecord::operator==(const FileRecord& o) const
{
    return id == o.id && sameText(path, o.path) && sameText(name, o.name) && sameText(ext, o.ext) &&
           sameText(uti, o.uti) && kind == o.kind && size == o.size && sameDate(created, o.created) &&
           sameDate(modified, o.modified) && sameDate(added, o.added) && sameDate(opened, o.opened) &&
           sameText(sourceID, o.sourceID) && sameText(sourceURL, o.sourceURL) && sameText(bundleID, o.bundleID) &&
           isScreenshot == o.isScreenshot && width == o.width && height == o.height && duration == o.duration &&
           pages == o.pages && sameText(sha256, o.sha256) && sameText(textExcerpt, o.textExcerpt);
}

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

FileRecord FileRecord::fromRow(const SQLRow& row)
{
    FileRecord r;
    r.id = row.integer(QStringLiteral("id")).value_or(0);
    r.path = row.string(QStringLiteral("path")).value_or(QString());
    r.name = row.string(QStringLiteral("name")).value_or(QString());
    r.ext = row.string(QStringLiteral("ext")).value_or(QString());
    r.uti = row.string(QStringLiteral("uti"));
    r.kind = FileKinds::fromString(row.string(QStringLiteral("kind")).value_or(QString())).value_or(FileKind::Other);
    r.size = row.integer(QStringLiteral("size")).value_or(0);
    r.created = row.date(QStringLiteral("created"));
    r.modified = row.date(QStringLiteral("modified"));
    r.added = row.date(QStringLiteral("added"));
    r.opened = row.date(QStringLiteral("opened"));
    r.sourceID = row.string(QStringLiteral("source"));
    r.sourceURL = row.string(QStringLiteral("source_url"));
    r.bundleID = row.string(QStringLiteral("bundle_id"));
    r.isScreenshot = row.integer(QStringLiteral("is_screenshot")).value_or(0) != 0;
    r.width = row.integer(QStringLiteral("width"));
    r.height = row.integer(QStringLiteral("height"));
    r.duration = row.real(QStringLiteral("duration"));
    r.pages = row.integer(QStringLiteral("pages"));
    r.sha256 = row.string(QStringLiteral("sha256"));
    r.textExcerpt = row.string(QStringLiteral("text_excerpt"));
    return r;
}
