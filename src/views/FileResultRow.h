#pragma once

#include "index/FileRecord.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

// One stretch of a search snippet: matched words are emphasised.
struct SnippetRun {
    QString text;
    bool emphasized = false;
    bool operator==(const SnippetRun& other) const = default;
};

// The texts of a search-result row (FileResultRow.qml draws it).
namespace FileResultRow {

// The snippet cut at its markers: "⟦" turns emphasis on and "⟧" off, the
// markers themselves never shown, line feeds shown as spaces. A stray or
// repeated marker only sets the flag; a snippet of markers alone has no runs.
QList<SnippetRun> snippetRuns(const QString& snippet);

// The runs as Qt's styled text, every character of the snippet escaped:
// emphasised runs bold in `primary`, the others plain.
QString snippetText(const QString& snippet, const QColor& primary);

// `path` with the home folder written as "~" ("~/Documents"; the home folder
// itself is "~"), else unchanged.
QString abbreviatingWithTilde(const QString& path, const QString& home);

// "~/Documents  ·  1.2 MB  ·  Today, 3:42 PM": the folder holding the file,
// its size and its modification date ("—" when it has none).
QString subtitle(const FileRecord& file, const QString& home,
                 const QDateTime& now = QDateTime::currentDateTime());

} // namespace FileResultRow
