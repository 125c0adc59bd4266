/*
 * Collects, from the Linux /proc listing, the ids of processes whose command name matches the
 * extractor helper's and whose parent is the calling process. Processes that end during the scan
 * fail to open and are skipped.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

#include <unistd.h>

// The text-reading helper processes this process has started, by number.
inline QSet<qint64> extractionHelpers()
{
    QSet<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // In "pid (comm) state ppid ...", the text after the last ')' begins with the state, so
        // fields[1] is the parent id; the last ')' is used because the name itself may hold
        // parentheses.
        const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
        if (line.mid(open + 1, close - open - 1) == "ondrel-extract" && fields.size() > 1 &&
            fields[1].toLongLong() == ::getpid())
            found.insert(entry.toLongLong());
    }
    return found;
}
