/*
 * Builds a benchmark library through IndexStore and its stores, with a listed folder of
 * listedFiles files and a removed folder of removedFiles files. Each file gets passagesPerFile
 * passages of random words. An existing file is reused if it opens, holds exactly that many files
 * and has no text pending. Otherwise it is deleted along with its WAL and shared-memory files and
 * made again.
 */
#include "RemovedFolderLibrary.h"

#include "index/ContentTypes.h"
#include "index/FileFilter.h"
#include "index/FileKind.h"
#include "index/IndexStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
QString prose(QRandomGenerator& random, int words)
{
    // Built once from the fixed seed 7: 20,000 lowercase words of 3 to 9 letters. The same
    // vocabulary comes out on every run, though words may repeat in it.
    static const QStringList vocabulary = [] {
        QRandomGenerator seed(7);
        QStringList list;
        for (int i = 0; i < 20'000; ++i) {
            QString word;
            const int length = 3 + int(seed.bounded(7));
            for (int c = 0; c < length; ++c)
                word += QChar(u'a' + char16_t(seed.bounded(26)));
            list.append(word);
        }
        return list;
    }();
    QStringList out;
    for (int i = 0; i < words; ++i)
        out.append(vocabulary[int(random.bounded(qsizetype(vocabulary.size())))]);
    return out.join(QLatin1Char(' '));
}

// Every record gets the same size and time, so records differ only in what the path gives them;
// the extension is lowercased before its content type is looked up.
FileRecord record(const QString& path)
{
    FileRecord r;
    r.path = path;
    r.name = QFileInfo(path).fileName();
    r.ext = QFileInfo(path).suffix().toLower();
    r.uti = ContentTypes::forExtension(r.ext);
    r.kind = FileKinds::fromContentType(r.uti);
    r.size = 4096;
    r.modified = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return r;
}

} // namespace

void RemovedFolderLibrary::make(const QString& path, int64_t removedFiles, const QString& listed,
                                const QString& removed)
{
    if (QFile::exists(path)) {
        try {
            IndexStore store(path);
            if (store.fileRows().count(FileFilter{}).files == removedFiles + listedFiles &&
                store.fileRows().pendingTextCount() == 0)
                return;
        } catch (const UserError&) {
            // Not a library we can use: made again below.
        }
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    std::printf("making a library of %lld + %d files in %s ...\n", (long long)removedFiles, listedFiles,
                qPrintable(path));
    std::fflush(stdout);
    IndexStore store(path);
    QRandomGenerator random(42);
    // Listed files come first, then removed ones, in batches of 1000. The paths put 500 reports in
    // each project folder: report 1234 goes into "project 2". After each upsert, up to 1000 files
    // still waiting for text get passages that each start with "quarterly" followed by 130 words.
    for (const auto& [root, count] : {std::pair(listed, int64_t(listedFiles)), std::pair(removed, removedFiles)}) {
        for (int64_t start = 0; start < count; start += 1000) {
            QList<FileRecord> batch;
            for (int64_t i = start; i < std::min(count, start + 1000); ++i)
                batch.append(record(QStringLiteral("%1/project %2/report %3.txt").arg(root).arg(i / 500).arg(i)));
            store.fileRows().upsert(batch, root, 1'700'000'000);
            QList<PassageStore::FileText> texts;
            for (const FileRecord& file : store.fileRows().pendingText(1000)) {
                QStringList passages;
                for (int p = 0; p < passagesPerFile; ++p)
                    passages.append(QStringLiteral("quarterly ") + prose(random, 130));
                texts.append({file.id, file, passages, std::nullopt});
            }
            store.passages().storeTexts(texts);
        }
    }
    // Folds the WAL into the main file and empties it, so the benchmarks open the library without
    // a pending log.
    store.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}
