#pragma once

#include "FileKind.h"
#include "SQLiteDatabase.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

// The date column a filter's bounds apply to; the raw name is the column name.
enum class DateField { Modified, Added, Opened, Created };

namespace DateFields {
const QList<DateField>& all();
QString toString(DateField field);
std::optional<DateField> fromString(const QString& name);
} // namespace DateFields

// The order of a file listing.
enum class FileSort { Recent, Name, Size, Kind };

namespace FileSorts {
const QList<FileSort>& all();
QString toString(FileSort sort);
std::optional<FileSort> fromString(const QString& name);
// ORDER BY text over the alias `f`.
// `byIndex` false writes the same order so that no index can serve it.
QString orderBy(FileSort sort, bool byIndex = true);
} // namespace FileSorts

// The metadata filter of every listing, count and full-text search. The empty
// filter matches every file. No value of it ever becomes SQL text: it renders a
// condition over the alias `f` with "?" placeholders and their binds.
struct FileFilter {
    QSet<FileKind> kinds;
    QSet<QString> extensions;
    DateField dateField = DateField::Modified;
    std::optional<QDateTime> dateFrom; // inclusive
    std::optional<QDateTime> dateTo;   // exclusive
    std::optional<int64_t> minSize;    // inclusive
    std::optional<int64_t> maxSize;    // inclusive
    QSet<QString> sources;
    bool screenshotsOnly = false;
    std::optional<QString> folder;

    struct Condition {
        QString sql;
        QList<SQLValue> binds;
    };
    Condition whereClause() const;

    bool operator==(const FileFilter& other) const;
};
