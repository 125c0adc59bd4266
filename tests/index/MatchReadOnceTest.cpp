#include "index/CommonWordScoring.h"
#include "index/FileSnippets.h"
#include "index/IndexStore.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace {
// Counts the statements a connection runs that read one match from the
// passages' index, as run (with their values in place): each expands a word
// typed in part into every word it begins.
class ReadsOf {
public:
    // takeAlso() counts, of them, those that hold `also` too.
    ReadsOf(SQLiteDatabase& db, const QString& match, const QString& also = QString())
        : db_(db), needle_(QStringLiteral("passages MATCH '") + match + QLatin1Char('\'')), also_(also)
    {
        db_.trace(SQLITE_TRACE_STMT, &ReadsOf::seen, this);
    }
    ~ReadsOf() { db_.trace(0, nullptr, nullptr); }
    ReadsOf(const ReadsOf&) = delete;
    ReadsOf& operator=(const ReadsOf&) = delete;
    int take() { return std::exchange(count_, 0); }
    int takeAlso() { return std::exchange(alsoCount_, 0); }

private:
    static int seen(unsigned /*event*/, void* context, void* statement, void* /*detail*/)
    {
        auto* self = static_cast<ReadsOf*>(context);
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && QString::fromUtf8(sql).contains(self->needle_)) {
            ++self->count_;
            if (!self->also_.isEmpty() && QString::fromUtf8(sql).contains(self->also_))
                ++self->alsoCount_;
        }
        sqlite3_free(sql);
        return 0;
    }

    SQLiteDatabase& db_;
    const QString needle_;
    const QString also_;
    int count_ = 0;
    int alsoCount_ = 0;
};

// Counts the steps of the engine's program run by the statements that cut
// snippets, each counted as it ends: a passage read costs a few.
class SnippetSteps {
public:
    explicit SnippetSteps(SQLiteDatabase& db) : db_(db) { db_.trace(SQLITE_TRACE_PROFILE, &SnippetSteps::ended, this); }
    ~SnippetSteps() { db_.trace(0, nullptr, nullptr); }
    SnippetSteps(const SnippetSteps&) = delete;
    SnippetSteps& operator=(const SnippetSteps&) = delete;
    int64_t take() { return std::exchange(steps_, 0); }

private:
    static int ended(unsigned /*event*/, void* context, void* statement, void* /*detail*/)
    {
        auto* self = static_cast<SnippetSteps*>(context);
        auto* stmt = static_cast<sqlite3_stmt*>(statement);
        if (const char* sql = sqlite3_sql(stmt); sql && QString::fromUtf8(sql).contains(QStringLiteral("snippet(")))
            self->steps_ += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0);
        return 0;
    }

    SQLiteDatabase& db_;
    int64_t steps_ = 0;
};

// `count` files under `root`, each with the passages `bodiesOf` gives for its number.
void addFiles(IndexStore& store, const QString& root, int count, const std::function<QStringList(int)>& bodiesOf)
{
    QList<FileRecord> records;
    for (int i = 0; i < count; ++i)
        records << recordAt(root + QStringLiteral("/file%1.txt").arg(i), FileKind::Document, 100);
    store.fileRows().upsert(records, root, 1);
    store.db().transaction([&] {
        for (int i = 0; i < count; ++i) {
            const int64_t id = *store.db()
                                    .query(QStringLiteral("SELECT id FROM files WHERE path = ?"),
                                           {SQLValue::text(records[i].path)})
                                    .first()
                                    .integer(QStringLiteral("id"));
            store.passages().replacePassages(QStringLiteral("file"), QString::number(id),
                                             PassageStore::searchableTitle(records[i]), bodiesOf(i));
        }
    });
}

// The passages and scores read, bit for bit as the full-text engine's own
// ranking gives them for `match`.
void expectRankedAsTheEngineRanks(SQLiteDatabase& db, const QString& match,
                                  const QList<std::pair<int64_t, double>>& every)
{
    const QList<SQLRow> expected =
        db.query(QStringLiteral("SELECT rowid AS id, rank AS score FROM passages WHERE passages MATCH ? "
                                "AND rank MATCH 'bm25(6.0, 1.0)' ORDER BY rank"),
                 {SQLValue::text(match)});
    ASSERT_EQ(every.size(), expected.size());
    for (qsizetype i = 0; i < every.size(); ++i) {
        const double score = *expected[i].real(QStringLiteral("score"));
        EXPECT_EQ(every[i].first, *expected[i].integer(QStringLiteral("id"))) << i;
        EXPECT_EQ(std::memcmp(&every[i].second, &score, sizeof score), 0)
            << i << " " << every[i].second << " " << score;
    }
}

} // namespace

// A match of phrases joined, or with a word typed in part, is found common
// or not in a pass that ranks it whole when it is not: what is found
// common gives the same newest passage scored as its reads did, and what is
// found rare the very ranks FTS5 gives, score for score and in its order;
// and a file search reads such a match once.
TEST(MatchReadOnce, ARareMatchIsRankedInThePassThatFindsItRare)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    static const char* const words[] = {"harbor", "cedar", "amber", "basil", "cedars", "grove"};
    // Every passage holds "alpha": more of it than are scored. Some are long
    // enough that their sizes take more than a byte each.
    addFiles(store, QStringLiteral("/r"), 800, [](int i) {
        QStringList bodies;
        for (int p = 0; p < 3; ++p) {
            QStringList text{QStringLiteral("alpha")};
            const int length = (i + p) % 9 == 0 ? 140 + i % 50 : 3 + (i + p) % 4;
            for (int k = 0; k < length; ++k)
                text << QLatin1String(words[(i * 5 + p * 3 + k * (i % 3 + 1)) % 6]);
            bodies << text.join(QLatin1Char(' '));
        }
        return bodies;
    });

    const QStringList matches = {
        QStringLiteral("\"harbor\" AND \"ceda\"*"),
        QStringLiteral("\"harbor\" AND \"grove\""),
        QStringLiteral("\"harbor cedar\" AND \"gro\"*"),
        QStringLiteral("\"basi\"*"),
        QStringLiteral("\"grove\" AND (\"ceda\"* OR \"basil\")"),
        QStringLiteral("\"harbor\" AND \"cedar\" AND \"amb\"*"),
        QStringLiteral("\"nowhere\" AND \"harb\"*"),
        QStringLiteral("\"alph\"*"),
        QStringLiteral("\"alpha\" AND \"harb\"*"),
        QStringLiteral("\"alpha\" AND \"alph\"*"),
    };
    int common = 0;
    int rare = 0;
    for (const QString& match : matches) {
        SCOPED_TRACE(match.toStdString());
        const CommonWordScoring scoring(store.db());
        std::optional<QList<std::pair<int64_t, double>>> every;
        const std::optional<CommonWordScoring::ScoredPassages> read =
            scoring.scoredPassages(match, 10, {}, true, &every);
        const std::optional<CommonWordScoring::ScoredPassages> apart = scoring.scoredPassages(match, 10, {}, true);
        ASSERT_EQ(read.has_value(), apart.has_value());
        if (apart) {
            ++common;
            EXPECT_EQ(read->newest, apart->newest);
            EXPECT_FALSE(every.has_value());
            continue;
        }
        ++rare;
        ASSERT_TRUE(every.has_value());
        expectRankedAsTheEngineRanks(store.db(), match, *every);
    }
    EXPECT_EQ(common, 2);
    EXPECT_EQ(rare, 8);
    // Passages whose sizes take more than a byte each (five columns) are among those ranked.
    const SQLValue longOnes = store.db().scalar(
        QStringLiteral("SELECT count(*) FROM passages_docsize WHERE length(hex(sz)) > 10 AND id IN "
                       "(SELECT rowid FROM passages WHERE passages MATCH '\"harbor\" AND \"ceda\"*')"));
    ASSERT_TRUE(longOnes.isInteger());
    EXPECT_GT(std::get<int64_t>(longOnes.storage()), 0);

    // A file search reads the match once: to find it rare is to rank it.
    for (const QString& match : {QStringLiteral("\"harbor\" AND \"ceda\"*"), QStringLiteral("\"basi\"*")}) {
        SCOPED_TRACE(match.toStdString());
        ReadsOf reads(store.db(), match);
        EXPECT_EQ(store.fullText().searchFiles(match, FileFilter(), 20).size(), 20);
        EXPECT_EQ(reads.take(), 1);
    }
}

// Words joined, the last typed in part, in fewer passages than are scored
// but spread over all of them: their whole words are looked at in the newest
// passages alone before the match is read and found rare, which it is then
// ranked whole by; the same passages and scores as read apart, and where the
// whole words are common in the newest passages, the same bound.
TEST(MatchReadOnce, RareWordsJoinedAreNotReadWholeInTheOlderPassages)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    addFiles(store, QStringLiteral("/r"), 3000, [](int i) {
        QStringList bodies;
        for (int p = 0; p < 3; ++p)
            bodies << (i % 8 == 0 ? QStringLiteral("harbor cedar amber") : QStringLiteral("harbor basil")) +
                          QStringLiteral(" grove").repeated((i + p) % 5);
        return bodies;
    });
    const QString whole = QStringLiteral("\"harbor\" AND \"cedar\"");
    ASSERT_EQ(store.db().scalar(QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ?"),
                                {SQLValue::text(whole)}),
              SQLValue::integer(1125));
    const CommonWordScoring scoring(store.db());
    for (const QString& match :
         {QStringLiteral("\"harbor\" AND \"ceda\"*"), QStringLiteral("\"harbor\" AND \"cedar\"*")}) {
        SCOPED_TRACE(match.toStdString());
        ReadsOf reads(store.db(), whole, QStringLiteral("rowid >= "));
        std::optional<QList<std::pair<int64_t, double>>> every;
        EXPECT_FALSE(scoring.scoredPassages(match, 10, {}, true, &every).has_value());
        // Each read of the whole words reaches back no further than a bound.
        EXPECT_EQ(reads.takeAlso(), reads.take());
        ASSERT_TRUE(every.has_value());
        expectRankedAsTheEngineRanks(store.db(), match, *every);
    }
    // Common: the whole words among the newest passages, further back, and
    // the match alone (the prefix begins a word the whole form does not hold).
    for (const QString& match :
         {QStringLiteral("\"harbor\" AND \"harbor\"*"), QStringLiteral("\"harbor\" AND \"grove\"*"),
          QStringLiteral("\"harbor\" AND \"gro\"*")}) {
        SCOPED_TRACE(match.toStdString());
        std::optional<QList<std::pair<int64_t, double>>> every;
        const std::optional<CommonWordScoring::ScoredPassages> read =
            scoring.scoredPassages(match, 10, {}, true, &every);
        const std::optional<CommonWordScoring::ScoredPassages> apart =
            scoring.scoredPassages(match, 10, {}, true);
        ASSERT_TRUE(read && apart);
        EXPECT_EQ(read->newest, apart->newest);
        EXPECT_FALSE(every.has_value());
    }
}

// While a removed folder's rows wait to go, a word typed whole, sent as a
// prefix and common only among them, is found so from its whole word, and
// the prefix is read only by the pass that scores it; its few matches past
// the waiting rows are counted there, not read newest first (twice the
// cost for a prefix).
TEST(MatchReadOnce, AWordCommonOnlyAmongWaitingRowsIsFoundSoFromItsWholeWord)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    const QString kept = QStringLiteral("/r/kept");
    const QString gone = QStringLiteral("/r/gone");
    const auto bodies = [](int i) {
        return QStringList(3, QStringLiteral("ledger amber ") + QStringLiteral("basil ").repeated(i % 4));
    };
    addFiles(store, gone, 700, bodies);
    addFiles(store, kept, 12, bodies);
    ASSERT_EQ(store.sweep().leaveOutside({kept}), 700);
    const QString match = QStringLiteral("\"ledger\"*");
    const auto files = [&] {
        QStringList list;
        for (const FileHit& hit : store.fullText().searchFiles(match, FileFilter(), 10))
            list << hit.file.path;
        return list;
    };
    ReadsOf reads(store.db(), match, QStringLiteral("DESC"));
    const QStringList waiting = files();
    // Once: the pass that scores the passages past the waiting ones counts them too.
    EXPECT_EQ(reads.takeAlso(), 0);
    EXPECT_EQ(reads.take(), 1);
    ASSERT_EQ(waiting.size(), 10);
    for (const QString& path : waiting)
        EXPECT_TRUE(path.startsWith(kept + QLatin1Char('/'))) << path.toStdString();
    EXPECT_EQ(store.sweep().sweepLeaving(CancellationToken()), 700);
    EXPECT_EQ(files(), waiting);
}

// The snippets of the oldest passages of a word typed in part, which is read
// in one pass from the first passage wanted: the pass ends at the last one
// wanted, not at the newest passage that holds the word.
TEST(MatchReadOnce, SnippetsOfOldPassagesReadNoneOfTheNewerOnes)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    addFiles(store, QStringLiteral("/r"), 1500,
             [](int i) { return QStringList{QStringLiteral("ledger amber basil ") + QString::number(i)}; });
    const QString match = QStringLiteral("\"ledge\"*");
    ASSERT_FALSE(FileSnippets::isReadByRowID(match));
    const QList<SQLRow> oldest = store.db().query(
        QStringLiteral("SELECT rowid AS id FROM passages WHERE passages MATCH ? ORDER BY rowid LIMIT 5"),
        {SQLValue::text(match)});
    ASSERT_EQ(oldest.size(), 5);
    FileSnippets::Found found;
    for (const SQLRow& row : oldest) {
        found.hits.append(FileHit{});
        found.passages.append(QList<int64_t>{*row.integer(QStringLiteral("id"))});
    }
    SnippetSteps steps(store.db());
    FileSnippets::cut(store.db(), match, found);
    for (const FileHit& hit : found.hits)
        EXPECT_TRUE(hit.snippet && hit.snippet->contains(QStringLiteral("⟦ledger⟧")));
    // Each of the 1,500 passages read would cost several steps.
    EXPECT_LT(steps.take(), 300);
}

// A common word typed in part has the snippets of the rows shown cut from
// copies of their passages, not by reading it over the library once more;
// the snippets are the very ones cut from the library's passages: those of a
// passage that holds the word in its title alone, of one with no match, of
// one whose text holds a "⟦" of its own, and of a passage two hits share
// (which sends every hit to the first passage whose snippet marks a word).
// The library's connection writes nothing for it.
TEST(MatchReadOnce, ACommonWordsSnippetsAreCutFromCopiesAsFromTheLibrary)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    addFiles(store, QStringLiteral("/r/bulk"), 2400, [](int i) {
        return QStringList{QStringLiteral("amber ledger basil %1 grove").arg(i),
                           QStringLiteral("cedar harbor ") + QStringLiteral("basil ").repeated(i % 30) +
                               (i % 2 ? QStringLiteral("ledgers") : QStringLiteral("ledge and more"))};
    });
    // The folder's name holds the word: every passage of its files matches.
    addFiles(store, QStringLiteral("/r/ledgerbook"), 2, [](int i) {
        return QStringList{QStringLiteral("amber only ⟦ here %1").arg(i),
                           QStringLiteral("the ledger of amber %1").arg(i)};
    });
    addFiles(store, QStringLiteral("/r/plain"), 1,
             [](int) { return QStringList{QStringLiteral("nothing of the word here")}; });
    const QString match = QStringLiteral("\"ledg\"*");
    ASSERT_FALSE(FileSnippets::isReadByRowID(match));
    const auto passagesOf = [&](const QString& path) {
        QList<int64_t> ids;
        for (const SQLRow& row :
             store.db().query(QStringLiteral("SELECT c.id AS id FROM passages_content c JOIN files f "
                                             "ON c.c2 = 'file' AND c.c3 = CAST(f.id AS TEXT) "
                                             "WHERE f.path = ? ORDER BY c.id"),
                              {SQLValue::text(path)}))
            ids.append(*row.integer(QStringLiteral("id")));
        return ids;
    };
    const QList<int64_t> titled = passagesOf(QStringLiteral("/r/ledgerbook/file0.txt"));
    const QList<int64_t> bulk = passagesOf(QStringLiteral("/r/bulk/file7.txt"));
    const QList<int64_t> other = passagesOf(QStringLiteral("/r/bulk/file8.txt"));
    const QList<int64_t> plain = passagesOf(QStringLiteral("/r/plain/file0.txt"));
    ASSERT_EQ(titled.size(), 2);
    ASSERT_EQ(bulk.size(), 2);
    ASSERT_EQ(plain.size(), 1);

    const int64_t many = 1'000'000;
    ASSERT_TRUE(FileSnippets::cutsFromCopies(match, many, 4));
    ASSERT_FALSE(FileSnippets::cutsFromCopies(match, 0, 4));
    struct Case {
        const char* name;
        QList<QList<int64_t>> passages;
        // What the first hit's snippet holds.
        QString first;
    };
    const QList<Case> cases = {
        {"title alone, then text",
         {titled, {bulk[1], bulk[0]}, plain, {other[0]}},
         QStringLiteral("⟦ledger⟧ of")},
        {"a passage shared", {titled, {bulk[0]}, {other[0], bulk[0]}}, QStringLiteral("only ⟦ here")},
        {"none matches", {plain, {titled[1], titled[0]}}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSnippets::Found fromLibrary;
        for (const QList<int64_t>& passages : c.passages) {
            fromLibrary.hits.append(FileHit{});
            fromLibrary.passages.append(passages);
        }
        FileSnippets::Found fromCopies = fromLibrary;
        ReadsOf reads(store.db(), match);
        FileSnippets::cut(store.db(), match, fromLibrary, 0);
        EXPECT_GE(reads.take(), 1);
        const int64_t changes = store.db().totalChanges();
        FileSnippets::cut(store.db(), match, fromCopies, many);
        EXPECT_EQ(reads.take(), 0);
        EXPECT_EQ(store.db().totalChanges(), changes);
        for (qsizetype i = 0; i < fromLibrary.hits.size(); ++i)
            EXPECT_EQ(fromCopies.hits[i].snippet, fromLibrary.hits[i].snippet) << i;
        if (c.first.isEmpty())
            EXPECT_FALSE(fromLibrary.hits[0].snippet.has_value());
        else
            EXPECT_TRUE(fromLibrary.hits[0].snippet.value_or(QString()).contains(c.first))
                << fromLibrary.hits[0].snippet.value_or(QString()).toStdString();
    }

    // Through a search, the rows shown first: the match is read to score
    // it, and not again for their snippets.
    ReadsOf reads(store.db(), match);
    QList<FileHit> hits = store.fullText().searchFiles(match, FileFilter(), 20);
    ASSERT_EQ(hits.size(), 20);
    EXPECT_GE(reads.take(), 1);
    FileSnippets::Found fromLibrary;
    for (const FileHit& hit : hits) {
        ASSERT_TRUE(hit.snippetSource.has_value());
        fromLibrary.hits.append(FileHit{});
        fromLibrary.passages.append(hit.snippetSource->passages);
    }
    store.fullText().cutSnippets(hits, 0, FullTextSearch::snippetsAtOnce);
    EXPECT_EQ(reads.take(), 0);
    FileSnippets::cut(store.db(), match, fromLibrary, 0);
    for (qsizetype i = 0; i < FullTextSearch::snippetsAtOnce; ++i) {
        ASSERT_TRUE(hits[i].snippet.has_value()) << i;
        EXPECT_EQ(hits[i].snippet, fromLibrary.hits[i].snippet) << i;
    }
}

// While a removed folder's rows wait, a word typed in part whose whole word
// is common is scored in every passage past the waiting ones provisionally,
// and counted there: with few of them that is the answer, and with more
// than are scored the pass is run again from the bound that leaves that
// many, as it is without the provisional pass: the same passages with the
// same scores either way.
TEST(MatchReadOnce, APrefixPastWaitingRowsIsCountedByThePassThatScoresIt)
{
    struct Case {
        const char* name;
        int kept;
        int reads;
    };
    for (const Case& c : {Case{"few past them", 12, 1}, Case{"more past them than are scored", 800, 3}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
        const QString kept = QStringLiteral("/r/kept");
        const QString gone = QStringLiteral("/r/gone");
        addFiles(store, gone, 700, [](int i) {
            return QStringList(3, QStringLiteral("ledger amber ") + QStringLiteral("basil ").repeated(i % 4));
        });
        // The files kept hold longer words the prefix begins, not its whole word.
        addFiles(store, kept, c.kept, [](int i) {
            return QStringList(3, QStringLiteral("ledgerbook cedar ") +
                                      QStringLiteral("grove ").repeated(i % 5));
        });
        const QList<SQLRow> span = store.db().query(QStringLiteral(
            "SELECT min(c.id) AS first, max(c.id) AS last FROM passages_content c JOIN files f "
            "ON c.c2 = 'file' AND c.c3 = CAST(f.id AS TEXT) WHERE f.path LIKE '/r/gone/%'"));
        const QList<std::pair<int64_t, int64_t>> skipped{
            {*span.first().integer(QStringLiteral("first")), *span.first().integer(QStringLiteral("last"))}};
        const QString match = QStringLiteral("\"ledger\"*");
        const CommonWordScoring scoring(store.db());
        const std::optional<CommonWordScoring::ScoredPassages> settled =
            scoring.scoredPassages(match, 10, skipped, false);
        ReadsOf reads(store.db(), match);
        const std::optional<CommonWordScoring::ScoredPassages> provisional =
            scoring.scoredPassages(match, 10, skipped, true);
        ASSERT_TRUE(settled.has_value());
        ASSERT_TRUE(provisional.has_value());
        EXPECT_EQ(provisional->newest, 0);
        EXPECT_EQ(provisional->provisionalMost, 2000);
        const FileFilter::Condition all{QStringLiteral("1"), {}};
        const QList<CommonWordScoring::RankedPassage> found =
            scoring.searchCommon(match, all, *provisional, 10, 1);
        EXPECT_EQ(reads.take(), c.reads);
        // The settled bound, counted in the pass as the provisional one is.
        CommonWordScoring::ScoredPassages counted = *settled;
        counted.counts.clear();
        const QList<CommonWordScoring::RankedPassage> expected =
            scoring.searchCommon(match, all, counted, 10, 1);
        ASSERT_EQ(found.size(), expected.size());
        ASSERT_FALSE(found.isEmpty());
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].passage, expected[i].passage) << i;
            EXPECT_EQ(found[i].file, expected[i].file) << i;
            EXPECT_EQ(std::memcmp(&found[i].score, &expected[i].score, sizeof(double)), 0) << i;
        }
        EXPECT_EQ(settled->newest > 0, c.kept == 800);
    }
}
