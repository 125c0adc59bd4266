#pragma once

#include "FileKind.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

class SQLRow;

// One indexed file: what the scanner builds, the store writes and reads, and
// every screen lists. Plain value; identity in lists and selections is `id`.
struct FileRecord {
    int64_t id = 0;
    QString path;
    QString name;
    QString ext;
    std::optional<QString> uti;
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
    std::optional<QDateTime> added;
    std::optional<QDateTime> opened;
    std::optional<QString> sourceID;
    std::optional<QString> sourceURL;
    std::optional<QString> bundleID;
    bool isScreenshot = false;
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<double> duration;
    std::optional<int64_t> pages;
    std::optional<QString> sha256;
    std::optional<QString> textExcerpt;
    // The walk left the download origins (sourceID, sourceURL) unread: the
    // file's status had not changed since the library last had them, so
    // its row holds them already. Not a column; no two records differ by it.
    bool originsUnread = false;

    // Reads a `files` row (columns by name, as "f.*" yields them).
    static FileRecord fromRow(const SQLRow& row);
    // The records of a statement's rows, in order; quicker than one by one.
    static QList<FileRecord> fromRows(const QList<SQLRow>& rows);
    static bool isScreenshotName(const QString& name);

    // The date the recent order goes by: the later of the modification and
    // added dates (a file copied, restored or unpacked arrives with an old
    // modification date but a new added one). Lists that show one date
    // show this one, so that they read in the order they are in.
    std::optional<QDateTime> recencyDate() const;

    // Texts compare by canonical equivalence, dates as instants.
    bool operator==(const FileRecord& other) const;
};

size_t qHash(const FileRecord& record, size_t seed = 0);
