// A search finds the files of its best passages through an index of the
// passages' owners by row id, without reading a file's row until the file is
// kept: a passage whose file has no row still takes no place among the files
// found, and a library made before that index gets it when it opens.
#include "index/IndexStore.h"
#include "index/LibrarySchema.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// `count` files in /r, each with three passages of the body `bodyOf` gives
// for its number, written in that order; their ids, in the same order.
QList<int64_t> addFiles(IndexStore& store, int count, const std::function<QString(int)>& bodyOf)
{
    QList<FileRecord> records;
    for (int i = 0; i < count; ++i)
        records << recordAt(QStringLiteral("/r/file%1.txt").arg(i), FileKind::Document, 100);
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    QList<int64_t> ids;
    store.db().transaction([&] {
        for (int i = 0; i < count; ++i) {
            const int64_t id = *store.db()
                                    .query(QStringLiteral("SELECT id FROM files WHERE path = ?"),
                                           {SQLValue::text(records[i].path)})
                                    .first()
                                    .integer(QStringLiteral("id"));
            const QString body = bodyOf(i);
            store.passages().replacePassages(QStringLiteral("file"), QString::number(id),
                                             PassageStore::searchableTitle(records[i]), {body, body, body});
            ids << id;
        }
    });
    return ids;
}

QStringList names(const QList<FileHit>& hits)
{
    QStringList list;
    for (const FileHit& hit : hits)
        list << hit.file.name;
    return list;
}

bool hasOwnersIndex(IndexStore& store)
{
    return store.db()
               .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                      "name = 'passages_owner_of'"))
               == SQLValue::integer(1);
}
} // namespace

// The best passages are those of files whose rows are gone: the files found
// are the next best, as many as asked for, for a word too common to score in
// full and for a rare one.
TEST(FileSearchOwners, PassagesOfFilesWithoutARowTakeNoPlaceAmongTheFilesFound)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    // 2,100 passages hold "ledger": more than a search of ten scores. The
    // newest twenty files hold it most often, the newest best; the first
    // twenty hold "zephyr" too, the first best. No two of them score alike.
    const QStringList words = QStringLiteral("amber basil cedar delta ember fjord grove hollow ivory jade kelp lime "
                                             "moss nutmeg olive pine quartz reed sage teak")
                                  .split(QLatin1Char(' '));
    const QList<int64_t> ids = addFiles(store, 700, [&](int i) {
        QString body = i >= 680 ? QStringLiteral("ledger ledger ledger ") + words.mid(0, 699 - i).join(QLatin1Char(' '))
                                : QStringLiteral("ledger ") + words.join(QLatin1Char(' '));
        if (i < 20)
            body = QStringLiteral("zephyr ") + words.mid(0, i).join(QLatin1Char(' ')) + QLatin1Char(' ') + body;
        return body;
    });
    const struct {
        const char* name;
        QString match;
        QList<int64_t> gone;
    } cases[] = {
        {"common word", QStringLiteral("\"ledger\""), ids.mid(697)},
        {"rare word", QStringLiteral("\"zephyr\""), ids.mid(0, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = names(store.fullText().searchFiles(c.match, FileFilter(), 13));
        ASSERT_EQ(before.size(), 13);
        store.db().transaction([&] {
            for (const int64_t id : c.gone)
                store.db().exec(QStringLiteral("DELETE FROM files WHERE id = %1").arg(id));
        });
        const QStringList after = names(store.fullText().searchFiles(c.match, FileFilter(), 10));
        // The three files gone were among the best; the next ten follow them.
        EXPECT_EQ(after, before.mid(3)) << after.join(QLatin1Char(',')).toStdString();
    }
}

TEST(FileSearchOwners, ALibraryMadeBeforeTheOwnersIndexGetsItWhenItOpens)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    {
        IndexStore store(path);
        EXPECT_TRUE(hasOwnersIndex(store));
        addFiles(store, 3, [](int) { return QStringLiteral("ledger"); });
        store.db().exec(QStringLiteral("DROP INDEX passages_owner_of"));
        ASSERT_FALSE(hasOwnersIndex(store));
    }
    IndexStore store(path);
    EXPECT_TRUE(hasOwnersIndex(store));
    EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("\"ledger\""), FileFilter(), 10).size(), 3);
}
