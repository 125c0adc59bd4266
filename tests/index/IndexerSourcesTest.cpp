// The indexer over its real sources: the folder scanner and extraction in the
// helper processes, end to end into the library database.
#include "index/IndexStore.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include "platform/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tuple>

// Uses the standard sources rather than the test ones, so the scanner and extraction run in their
// helper processes; each file below covers one outcome checked at the end.
TEST(IndexerSources, IndexTheTextOfDocumentsAndPictures)
{
    TempDir dir;
    const QString root = dir.mkdir(QStringLiteral("root"));
    Fixtures::writeTextPdf(dir.file(QStringLiteral("root/minutes.pdf")),
                           {QStringLiteral("Minutes of the harbour committee")});
    Fixtures::writePicture(dir.file(QStringLiteral("root/Screenshot 2024-01-01 at 09.00.00.png")),
                           Fixtures::textPicture(QStringLiteral("LIGHTHOUSE"), QSize(600, 180)), "PNG");
    Fixtures::writeDocx(dir.file(QStringLiteral("root/plan.docx")), {QStringLiteral("Dredging plan")});
    // A PDF cut off after its first object: the expected outcome is a row with no text, not a
    // missing row.
    dir.write(QStringLiteral("root/broken.pdf"), "%PDF-1.4\n1 0 obj <<");
    // Lies below a folder named build, which the expectation keeps out of the rows altogether.
    dir.write(QStringLiteral("root/build/ignored.txt"), "never indexed");
    // A FIFO with a text name, which the expectation keeps from getting a row.
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("root/pipe.txt")).toUtf8().constData(), 0600), 0);

    IndexStore store(dir.file(QStringLiteral("data/Library.sqlite")));
    IndexingStatus status;
    IndexerOptions options;
    // A short watcher latency and flush delay keep the wait below brief.
    options.watcherLatency = 0.05;
    options.flushDelay = std::chrono::milliseconds(50);
    auto indexer = std::make_unique<Indexer>(store, status, IndexerSources::standard(), options);
    indexer->start({root});
    // Watching, the Ready phase and no file left with pending text must all hold together before
    // the rows are checked.
    ASSERT_TRUE(waitUntil(
        [&] {
            return indexer->isWatching() && std::holds_alternative<IndexingStatus::Ready>(status.phase()) &&
                   store.fileRows().pendingTextCount() == 0;
        },
        [&] { return std::tuple(status.revision(), status.text(), store.fileRows().pendingTextCount()); }));

    // Looks a row up by its bare name and turns the two absent cases into markers, so one
    // comparison covers them: no row at all, or a row whose text excerpt is empty.
    auto excerpt = [&](const char* name) {
        const QList<SQLRow> rows = store.db().query(QStringLiteral("SELECT f.* FROM files f WHERE name = ?"),
                                                    {SQLValue::text(QString::fromUtf8(name))});
        if (rows.isEmpty())
            return QStringLiteral("<no row>");
        return FileRecord::fromRow(rows.first()).textExcerpt.value_or(QStringLiteral("<no text>"));
    };
    EXPECT_TRUE(excerpt("minutes.pdf").contains(QStringLiteral("harbour committee")));
    EXPECT_EQ(excerpt("Screenshot 2024-01-01 at 09.00.00.png"), QStringLiteral("LIGHTHOUSE"));
    EXPECT_TRUE(excerpt("plan.docx").contains(QStringLiteral("Dredging plan")));
    EXPECT_EQ(excerpt("broken.pdf"), QStringLiteral("<no text>"));
    EXPECT_EQ(excerpt("ignored.txt"), QStringLiteral("<no row>"));
    EXPECT_EQ(excerpt("pipe.txt"), QStringLiteral("<no row>"));
    // Ends the indexer while the store and folder it uses still exist.
    indexer.reset();
}
