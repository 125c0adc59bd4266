// Searches for a word in more passages than the store scores: the best title
// and text matches still come first, with the scores every search gives them,
// and rare words are found in full.
#include "index/CommonWordScoring.h"
#include "index/FTSQuery.h"
#include "index/IndexStore.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"

#include <QFile>
#include <gtest/gtest.h>

#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {
const QString kRoot = QStringLiteral("/r");
// More passages than the store scores for one word.
constexpr int kFillerFiles = 1100;
constexpr int kFillerPassages = 10;

QString filler(int i, int n)
{
    static const char* const words[] = {"amber", "basil", "cedar", "delta", "ember", "fjord", "grove", "harbor"};
    QStringList text;
    for (int k = 0; k < n; ++k)
        text << QLatin1String(words[(i * 7 + k * 3) % 8]);
    return text.join(QLatin1Char(' '));
}

// One library for the whole suite: writing eleven thousand passages is the slow part.
class CommonWordSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        store = new IndexStore(dir->file(QStringLiteral("Library.sqlite")));
        // The oldest rows: past the newest passages that a common word is scored in.
        add(QStringLiteral("Plans/ledger report.txt"), {filler(1, 40)});
        add(QStringLiteral("Plans/old notes.txt"), {QStringLiteral("ledger ledger ledger ledger ledger")});
        add(QStringLiteral("Taxes/return.txt"), {filler(2, 30) + QStringLiteral(" ledger ") + filler(3, 30)});
        add(QStringLiteral("Archive/zephyr old.txt"), {QStringLiteral("the zephyr blew")});
        QList<FileRecord> records;
        for (int i = 0; i < kFillerFiles; ++i)
            records << record(QStringLiteral("Filler/file%1.txt").arg(i));
        store->fileRows().upsert(records, kRoot, 1);
        store->db().transaction([&] {
            for (int i = 0; i < kFillerFiles; ++i) {
                QStringList bodies;
                // Lengths differ within each file, so the best passages are spread over many files.
                for (int p = 0; p < kFillerPassages; ++p)
                    bodies << filler(i + p, 4 + (i * 13 + p * 7) % 29) + QStringLiteral(" ledger ") + filler(i + p + 1, 8);
                store->passages().replacePassages(QStringLiteral("file"),
                                                  QString::number(idOf(records[i].path)),
                                                  PassageStore::searchableTitle(records[i]), bodies);
            }
        });
        // A meeting's many passages, newer than every file's.
        QStringList notes;
        for (int p = 0; p < 400; ++p)
            notes << QStringLiteral("ledger ledger ledger review");
        store->passages().replacePassages(QStringLiteral("note"), QStringLiteral("m1"),
                                          QStringLiteral("Ledger review"), notes);
        // The newest rows.
        add(QStringLiteral("Recent/weak.txt"), {filler(4, 60) + QStringLiteral(" ledger ") + filler(5, 60)});
        add(QStringLiteral("Recent/strong.txt"), {QStringLiteral("ledger ledger ledger totals")});
        add(QStringLiteral("Recent/zephyr new.txt"), {QStringLiteral("a zephyr came")});
    }
    static void TearDownTestSuite()
    {
        delete store;
        delete dir;
    }

    static FileRecord record(const QString& relative)
    {
        FileRecord r;
        r.path = kRoot + QLatin1Char('/') + relative;
        r.name = relative.section(QLatin1Char('/'), -1);
        r.ext = QStringLiteral("txt");
        r.kind = FileKind::Document;
        r.size = 100;
        return r;
    }
    static int64_t idOf(const QString& path)
    {
        return *store->db()
                    .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(path)})
                    .first()
                    .integer(QStringLiteral("id"));
    }
    static void add(const QString& relative, const QStringList& bodies)
    {
        const FileRecord r = record(relative);
        store->fileRows().upsert({r}, kRoot, 1);
        store->passages().replacePassages(QStringLiteral("file"), QString::number(idOf(r.path)),
                                          PassageStore::searchableTitle(r), bodies);
    }

    static QStringList names(const QList<FileHit>& hits)
    {
        QStringList list;
        for (const FileHit& hit : hits)
            list << hit.file.name;
        return list;
    }

    // Every passage's bm25 when every passage of `match` is scored, by row id.
    static QHash<int64_t, double> passageScores(const QString& match)
    {
        QHash<int64_t, double> scores;
        for (const SQLRow& row : store->db().query(
                 QStringLiteral("SELECT rowid AS id, bm25(passages, 6.0, 1.0) AS score FROM passages "
                                "WHERE passages MATCH ?"),
                 {SQLValue::text(match)}))
            scores.insert(*row.integer(QStringLiteral("id")), *row.real(QStringLiteral("score")));
        return scores;
    }

    // Every file's score when every passage is scored: that of its best passage.
    static QHash<QString, double> exactScores(const QString& word)
    {
        return exactFileScores(QStringLiteral("\"%1\"").arg(word));
    }
    static QHash<QString, double> exactFileScores(const QString& match)
    {
        const QHash<int64_t, double> passages = passageScores(match);
        QHash<QString, double> scores;
        for (const SQLRow& row : store->db().query(
                 QStringLiteral("SELECT c.id AS id, f.name AS name FROM passages_content c "
                                "JOIN files f ON f.id = CAST(c.c3 AS INTEGER) WHERE c.c2 = 'file'"))) {
            const auto score = passages.constFind(*row.integer(QStringLiteral("id")));
            const QString name = *row.string(QStringLiteral("name"));
            if (score != passages.constEnd() && (!scores.contains(name) || -*score > scores.value(name)))
                scores.insert(name, -*score);
        }
        return scores;
    }

    static inline TempDir* dir = nullptr;
    static inline IndexStore* store = nullptr;
};
} // namespace

TEST_F(CommonWordSearchTest, TitleMatchesComeFirstAndThenTheBestTextMatches)
{
    QList<FileHit> hits = store->fullText().searchFiles(QStringLiteral("\"ledger\""), FileFilter(), 80);
    ASSERT_EQ(hits.size(), 80);
    store->fullText().cutSnippets(hits, 0, 2);
    const QStringList found = names(hits);
    // The old file named for the word is first, though thousands of newer passages hold it.
    EXPECT_EQ(found.first(), QStringLiteral("ledger report.txt"));
    // Then the best text match among the newest passages, with its snippet.
    ASSERT_EQ(found[1], QStringLiteral("strong.txt"));
    ASSERT_TRUE(hits[1].snippet.has_value());
    EXPECT_TRUE(hits[1].snippet->contains(QStringLiteral("⟦ledger⟧"))) << hits[1].snippet->toStdString();

    // Each with the score it has when every passage is scored, best first.
    const QHash<QString, double> exact = exactScores(QStringLiteral("ledger"));
    for (qsizetype i = 0; i < hits.size(); ++i) {
        EXPECT_DOUBLE_EQ(hits[i].score, exact.value(hits[i].file.name, -1)) << hits[i].file.name.toStdString();
        if (i > 0) {
            EXPECT_GE(hits[i - 1].score, hits[i].score) << i;
        }
    }
    // A weak match is left out for its score; what the bound leaves out is
    // the body matches of the oldest files, however good.
    EXPECT_FALSE(found.contains(QStringLiteral("weak.txt")));
    EXPECT_LT(exact.value(QStringLiteral("weak.txt")), hits.last().score);
    EXPECT_FALSE(found.contains(QStringLiteral("old notes.txt")));
    EXPECT_GT(exact.value(QStringLiteral("old notes.txt")), hits[1].score);
}

// Snippets are cut once the files are kept, and only for the rows asked for
// (those a list shows): each hit's is that of its best passage, or none for
// the file matched by its title alone.
TEST_F(CommonWordSearchTest, EachFileKeptShowsTheSnippetOfItsBestPassage)
{
    const QString match = QStringLiteral("\"ledger\"");
    QList<FileHit> hits = store->fullText().searchFiles(match, FileFilter(), 80);
    ASSERT_EQ(hits.size(), 80);
    for (const FileHit& hit : hits) {
        EXPECT_FALSE(hit.snippet);
        EXPECT_TRUE(hit.snippetSource);
    }
    const auto bestOf = [&](const FileHit& hit) {
        const QList<SQLRow> best = store->db().query(
            QStringLiteral("SELECT snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip FROM passages "
                           "WHERE passages MATCH ? AND owner_type = 'file' AND owner_id = ? "
                           "ORDER BY bm25(passages, 6.0, 1.0) LIMIT 1"),
            {SQLValue::text(match), SQLValue::text(QString::number(hit.file.id))});
        return best.size() == 1 ? best.first().string(QStringLiteral("snip")) : std::nullopt;
    };
    // A list's first rows, then a later run of them.
    for (const auto& [from, count] : {std::pair<qsizetype, qsizetype>{0, 16}, {40, 20}}) {
        store->fullText().cutSnippets(hits, from, count);
        for (qsizetype i = 0; i < hits.size(); ++i) {
            const bool cut = i < 16 || (i >= 40 && i < from + count);
            EXPECT_EQ(hits[i].snippetSource.has_value(), !cut) << i;
            if (!cut)
                EXPECT_FALSE(hits[i].snippet) << i;
            else if (i == 0)
                EXPECT_FALSE(hits[i].snippet) << hits[i].snippet->toStdString();
            else
                EXPECT_EQ(hits[i].snippet, bestOf(hits[i])) << i;
        }
    }
    EXPECT_EQ(hits[0].file.name, QStringLiteral("ledger report.txt"));
}

TEST_F(CommonWordSearchTest, PrefixOfACommonWordRanksTheSameWay)
{
    const QList<FileHit> whole =
        store->fullText().searchFiles(QStringLiteral("\"ledger\""), FileFilter(), 20);
    // Three letters are read from the prefix index, four from the words they begin.
    for (const QString& typed : {QStringLiteral("led"), QStringLiteral("ledg")}) {
        const QList<FileHit> prefix =
            store->fullText().searchFiles(*FTSQuery::allTerms({typed}, true), FileFilter(), 20);
        ASSERT_EQ(prefix.size(), whole.size()) << typed.toStdString();
        EXPECT_EQ(names(prefix).mid(0, 2), names(whole).mid(0, 2)) << typed.toStdString();
        for (qsizetype i = 0; i < whole.size(); ++i)
            EXPECT_DOUBLE_EQ(prefix[i].score, whole[i].score) << typed.toStdString() << " " << i;
    }
}

TEST_F(CommonWordSearchTest, PassageSearchOfACommonWordKeepsTitlesFirstWithTheirScores)
{
    const QString match = QStringLiteral("\"ledger\"");
    const QHash<int64_t, double> exact = passageScores(match);
    QList<double> all = exact.values();
    const QList<PassageHit> hits =
        store->fullText().searchPassages(match, {QStringLiteral("file")}, std::nullopt, 8);
    ASSERT_EQ(hits.size(), 8);
    // The old file named for the word, then the best text among the newest.
    EXPECT_TRUE(hits[0].title.startsWith(QStringLiteral("ledger report.txt"))) << hits[0].title.toStdString();
    EXPECT_EQ(hits[1].body, QStringLiteral("ledger ledger ledger totals"));
    EXPECT_TRUE(hits[1].snippet.contains(QStringLiteral("⟦ledger⟧"))) << hits[1].snippet.toStdString();
    for (qsizetype i = 0; i < hits.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(hits[i - 1].score, hits[i].score) << i;
        }
        EXPECT_TRUE(std::find(all.begin(), all.end(), hits[i].score) != all.end()) << i;
    }
    // The meeting's title passage is found the same way for its owner type.
    const QList<PassageHit> notes =
        store->fullText().searchPassages(match, {QStringLiteral("note")}, std::nullopt, 2);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].title, QStringLiteral("Ledger review"));
}

TEST_F(CommonWordSearchTest, ANarrowFilterStillFindsOldFiles)
{
    FileFilter taxes;
    taxes.folder = kRoot + QStringLiteral("/Taxes");
    const QList<FileHit> hits = store->fullText().searchFiles(QStringLiteral("\"ledger\""), taxes, 80);
    EXPECT_EQ(names(hits), QStringList{QStringLiteral("return.txt")});
}

TEST_F(CommonWordSearchTest, RareWordsAndAlternativesAreFoundInFull)
{
    const QStringList rare =
        names(store->fullText().searchFiles(QStringLiteral("\"zephyr\""), FileFilter(), 80));
    EXPECT_EQ(QSet<QString>(rare.begin(), rare.end()),
              (QSet<QString>{QStringLiteral("zephyr old.txt"), QStringLiteral("zephyr new.txt")}));
    // The rare phrase of an alternative beats the common one, old as it is.
    const QList<FileHit> hits =
        store->fullText().searchFiles(QStringLiteral("(\"ledger\" OR \"blew\")"), FileFilter(), 80);
    ASSERT_EQ(hits.size(), 80);
    EXPECT_EQ(hits.first().file.name, QStringLiteral("zephyr old.txt"));
}

TEST_F(CommonWordSearchTest, OnlyFilesAndAFullPageThoughTheNewestPassagesAreAMeeting)
{
    // The meeting's passages hold the word three times each: they score better than most files.
    const QList<FileHit> hits =
        store->fullText().searchFiles(QStringLiteral("\"ledger\""), FileFilter(), 300);
    ASSERT_EQ(hits.size(), 300);
    QSet<int64_t> files;
    for (const FileHit& hit : hits) {
        EXPECT_TRUE(hit.file.path.startsWith(kRoot)) << hit.file.path.toStdString();
        files.insert(hit.file.id);
    }
    EXPECT_EQ(files.size(), 300);
}

TEST_F(CommonWordSearchTest, AlternativesOfCommonWordsRankTitlesAndBestTextFirst)
{
    const QString match = QStringLiteral("(\"ledger\" OR \"amber\")");
    const QList<FileHit> hits = store->fullText().searchFiles(match, FileFilter(), 80);
    ASSERT_EQ(hits.size(), 80);
    // The old file named for one of the words is first, then the best text match.
    EXPECT_EQ(hits[0].file.name, QStringLiteral("ledger report.txt"));
    const QHash<QString, double> exact = exactFileScores(match);
    for (qsizetype i = 0; i < hits.size(); ++i) {
        EXPECT_DOUBLE_EQ(hits[i].score, exact.value(hits[i].file.name, -1)) << hits[i].file.name.toStdString();
        if (i > 0) {
            EXPECT_GE(hits[i - 1].score, hits[i].score) << i;
        }
    }
}

TEST_F(CommonWordSearchTest, RarePhrasesOfAnAlternativeAreFoundInFull)
{
    struct Case {
        QString match;
        QSet<QString> first; // found first, in any order
    };
    const Case cases[] = {
        {QStringLiteral("(\"ledger\" OR \"zephyr\")"),
         {QStringLiteral("zephyr old.txt"), QStringLiteral("zephyr new.txt")}},
        {QStringLiteral("(\"amber\" OR \"ledger\" OR \"zephyr blew\")"), {QStringLiteral("zephyr old.txt")}},
        {QStringLiteral("(\"ledger\" OR \"zeph\"*)"),
         {QStringLiteral("zephyr old.txt"), QStringLiteral("zephyr new.txt")}},
    };
    for (const Case& c : cases) {
        const QList<FileHit> hits = store->fullText().searchFiles(c.match, FileFilter(), 80);
        ASSERT_EQ(hits.size(), 80) << c.match.toStdString();
        QStringList first = names(hits).mid(0, c.first.size());
        EXPECT_EQ(QSet<QString>(first.begin(), first.end()), c.first) << c.match.toStdString();
        const QHash<QString, double> exact = exactFileScores(c.match);
        for (qsizetype i = 0; i < c.first.size(); ++i)
            EXPECT_DOUBLE_EQ(hits[i].score, exact.value(hits[i].file.name, -1)) << c.match.toStdString();
    }
}

TEST_F(CommonWordSearchTest, PassageSearchOfAnAlternativeKeepsTheBestAndTheRare)
{
    const QString match = QStringLiteral("(\"ledger\" OR \"amber\" OR \"zephyr\")");
    const QHash<int64_t, double> exact = passageScores(match);
    const QList<PassageHit> hits =
        store->fullText().searchPassages(match, {QStringLiteral("file")}, std::nullopt, 12);
    ASSERT_EQ(hits.size(), 12);
    // The rare word's passages first, the old one too, and their snippets.
    QSet<QString> rare;
    for (const PassageHit& hit : hits.mid(0, 2)) {
        rare.insert(hit.body);
        EXPECT_TRUE(hit.snippet.contains(QStringLiteral("⟦zephyr⟧"))) << hit.snippet.toStdString();
    }
    EXPECT_EQ(rare, (QSet<QString>{QStringLiteral("the zephyr blew"), QStringLiteral("a zephyr came")}));
    // Every hit with the score it has when all are scored, best first, and
    // none of a file's passages better than the best text left out.
    QList<double> all = exact.values();
    std::sort(all.begin(), all.end());
    for (qsizetype i = 0; i < hits.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(hits[i - 1].score, hits[i].score) << i;
        }
        EXPECT_TRUE(std::find(all.begin(), all.end(), hits[i].score) != all.end()) << i;
    }

    // A meeting's title passage, the other owner type, comes first there.
    const QList<PassageHit> notes =
        store->fullText().searchPassages(match, {QStringLiteral("note")}, std::nullopt, 3);
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].title, QStringLiteral("Ledger review"));
    EXPECT_TRUE(
        store->fullText().searchPassages(match, {QStringLiteral("note")}, QStringLiteral("m1"), 3).isEmpty());
}

namespace {
// 700 files in `root`, each with three passages of the body `bodyOf` gives for its number.
void addFiles(IndexStore& store, const QString& root, const std::function<QString(int)>& bodyOf)
{
    QList<FileRecord> records;
    for (int i = 0; i < 700; ++i) {
        FileRecord r;
        r.path = root + QStringLiteral("/file%1.txt").arg(i);
        r.name = QStringLiteral("file%1.txt").arg(i);
        r.ext = QStringLiteral("txt");
        r.kind = FileKind::Document;
        r.size = 100;
        records << r;
    }
    store.fileRows().upsert(records, root, 1);
    store.db().transaction([&] {
        for (int i = 0; i < records.size(); ++i) {
            const QString body = bodyOf(i);
            const int64_t id = *store.db()
                                    .query(QStringLiteral("SELECT id FROM files WHERE path = ?"),
                                           {SQLValue::text(records[i].path)})
                                    .first()
                                    .integer(QStringLiteral("id"));
            store.passages().replacePassages(QStringLiteral("file"), QString::number(id),
                                             PassageStore::searchableTitle(records[i]), {body, body, body});
        }
    });
}
} // namespace

// Rows of a folder no longer listed wait to be swept: a common word is scored
// in the newest passages of the others, as it is once they are gone, rather
// than in every match in full for want of any the reads may show.
TEST(CommonWordSearchWhileRowsWait, ScoresTheNewestOfTheOtherPassagesAsOnceTheyAreGone)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    // Two folders of 700 files, three passages each of one length: more of
    // the word than the store scores in either. The listed one was read
    // first; its oldest file holds the word most often.
    const auto addFolder = [&](const QString& root) {
        addFiles(store, root, [&](int i) {
            return i == 0 && root.endsWith(QStringLiteral("kept"))
                       ? QStringLiteral("ledger ledger ledger ledger amber basil cedar delta")
                       : QStringLiteral("ledger amber basil cedar delta ember fjord grove");
        });
    };
    const QString kept = QStringLiteral("/r/kept");
    const QString gone = QStringLiteral("/r/gone");
    addFolder(kept);
    addFolder(gone);
    const auto paths = [](const QList<FileHit>& hits) {
        QStringList list;
        for (const FileHit& hit : hits)
            list << hit.file.path;
        return list;
    };

    ASSERT_EQ(store.sweep().leaveOutside({kept}), 700);
    const QStringList waiting = paths(store.fullText().searchFiles(QStringLiteral("\"ledger\""), FileFilter(), 10));
    ASSERT_EQ(waiting.size(), 10);
    for (const QString& path : waiting)
        EXPECT_TRUE(path.startsWith(kept + QLatin1Char('/'))) << path.toStdString();

    EXPECT_EQ(store.sweep().sweepLeaving(CancellationToken()), 700);
    const QStringList swept = paths(store.fullText().searchFiles(QStringLiteral("\"ledger\""), FileFilter(), 10));
    EXPECT_EQ(waiting, swept);
    // Past the passages scored, as a common word's oldest are.
    EXPECT_FALSE(swept.contains(kept + QStringLiteral("/file0.txt")));
}

// Passages of rows that wait to be swept are no answer (to a live answer,
// to Ask): however well they match, they take no place among those found,
// for a common word and for a rare one.
TEST(CommonWordSearchWhileRowsWait, PassagesOfRowsWaitingToGoTakeNoPlaceAmongThoseFound)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    const QString kept = QStringLiteral("/r/kept");
    const QString gone = QStringLiteral("/r/gone");
    // The folder that goes matches better, in files read later.
    addFiles(store, kept, [](int i) {
        return i < 3 ? QStringLiteral("ledger zephyr amber basil cedar delta ember fjord")
                     : QStringLiteral("ledger amber basil cedar delta ember fjord grove");
    });
    addFiles(store, gone, [](int i) {
        return i < 5 ? QStringLiteral("ledger ledger zephyr zephyr")
                     : QStringLiteral("ledger ledger amber basil");
    });
    ASSERT_EQ(store.sweep().leaveOutside({kept}), 700);
    struct Case {
        const char* match;
        int64_t limit;
    };
    for (const Case& c : {Case{"\"ledger\"", 10}, Case{"\"zephyr\"", 3}}) {
        SCOPED_TRACE(c.match);
        const QList<PassageHit> hits = store.fullText().searchPassages(
            QString::fromLatin1(c.match), {QStringLiteral("file")}, std::nullopt, c.limit);
        ASSERT_EQ(hits.size(), c.limit);
        for (const PassageHit& hit : hits) {
            const QList<SQLRow> owner =
                store.db().query(QStringLiteral("SELECT path FROM files WHERE id = ?"),
                                 {SQLValue::integer(hit.ownerID.toLongLong())});
            ASSERT_EQ(owner.size(), 1);
            EXPECT_TRUE(owner.first()
                            .string(QStringLiteral("path"))
                            .value_or(QString())
                            .startsWith(kept + QLatin1Char('/')))
                << hit.title.toStdString();
        }
    }
}

// A common word: a file kept for its title, whose text holds the word only
// in a passage that ranks far below, shows that passage's snippet, as when
// every passage scored had its file read.
TEST(CommonWordSearchSnippets, AFileKeptForItsTitleShowsItsTextsSnippetFromFarBelow)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    // 2,100 passages hold the word, most of them weakly; those of the newest
    // 25 files strongly, 75 passages that outrank the long one below.
    addFiles(store, QStringLiteral("/r/a"), [](int i) {
        return i >= 675 ? QStringLiteral("ledger ledger ledger amber")
                        : QStringLiteral("ledger amber basil cedar delta ember fjord grove hollow ivory jade kelp");
    });
    FileRecord r = recordAt(QStringLiteral("/r/b/ledger notes.txt"), FileKind::Document, 10);
    store.fileRows().upsert({r}, QStringLiteral("/r/b"), 1);
    const int64_t id = *store.db()
                            .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(r.path)})
                            .first()
                            .integer(QStringLiteral("id"));
    store.passages().replacePassages(QStringLiteral("file"), QString::number(id),
                                     PassageStore::searchableTitle(r),
                                     {QStringLiteral("nothing else"),
                                      QStringLiteral("filler words and then ledger with filler after")});

    const QString match = QStringLiteral("\"ledger\"");
    // The fixture: the long passage ranks past the first few dozen.
    const QList<SQLRow> rank = store.db().query(
        QStringLiteral("SELECT count(*) AS above FROM passages WHERE passages MATCH ? AND bm25(passages, 6.0, 1.0) < "
                       "(SELECT bm25(passages, 6.0, 1.0) FROM passages WHERE passages MATCH ? AND owner_id = ? "
                       "AND body LIKE 'filler%')"),
        {SQLValue::text(match), SQLValue::text(match), SQLValue::text(QString::number(id))});
    ASSERT_EQ(rank.size(), 1);
    ASSERT_GT(*rank.first().integer(QStringLiteral("above")), 70);
    ASSERT_LT(*rank.first().integer(QStringLiteral("above")), 110);

    QList<FileHit> hits = store.fullText().searchFiles(match, FileFilter(), 10);
    ASSERT_EQ(hits.size(), 10);
    store.fullText().cutSnippets(hits, 0, 1);
    EXPECT_EQ(hits[0].file.name, QStringLiteral("ledger notes.txt"));
    ASSERT_TRUE(hits[0].snippet);
    EXPECT_TRUE(hits[0].snippet->contains(QStringLiteral("⟦ledger⟧"))) << hits[0].snippet->toStdString();
}

// A search that scores every match: the hits, their scores and snippets are
// those of folding every row it reads, each with its snippet, best first
// (the first row of a file makes its hit, the first marked snippet among its
// rows is its snippet), as a search did when it cut a snippet for each row.
TEST(FileSearchSnippets, AreThoseOfTheBestMarkedRowOfEachFileKept)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    struct Planted {
        const char* name;
        QStringList bodies;
    };
    const QList<Planted> planted = {
        // Found by its title alone: no snippet.
        {"harbor plan.txt", {QStringLiteral("nothing here but amber")}},
        // Its title is its best match, its text a later one: the text's snippet.
        {"harbor notes.txt", {QStringLiteral("amber basil"), QStringLiteral("the harbor and the cedar pier")}},
        // Several passages that hold the words: the best one's snippet.
        {"pier log.txt",
         {QStringLiteral("harbor"), QStringLiteral("a long harbor passage with cedar and basil and amber words"),
          QStringLiteral("harbor pier cedar")}},
        {"fjord.txt", {QStringLiteral("grove harbor grove grove grove cedar grove")}},
        {"other.txt", {QStringLiteral("no match")}},
    };
    const auto plant = [&](const QString& name, const QStringList& bodies) {
        FileRecord r = recordAt(QStringLiteral("/r/") + name, FileKind::Document, 10);
        store.fileRows().upsert({r}, QStringLiteral("/r"), 1);
        const int64_t id = *store.db()
                                .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(r.path)})
                                .first()
                                .integer(QStringLiteral("id"));
        store.passages().replacePassages(QStringLiteral("file"), QString::number(id),
                                         PassageStore::searchableTitle(r), bodies);
    };
    for (const Planted& p : planted)
        plant(QLatin1String(p.name), p.bodies);
    const auto folded = [&](const QString& match, int64_t limit) {
        QList<FileHit> hits;
        QHash<int64_t, qsizetype> at;
        for (const SQLRow& row : store.db().query(
                 QStringLiteral("SELECT bm25(passages, 6.0, 1.0) AS score, "
                                "snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip, f.* FROM passages p "
                                "JOIN files f ON f.id = CAST(p.owner_id AS INTEGER) WHERE passages MATCH ? "
                                "ORDER BY score LIMIT ?"),
                 {SQLValue::text(match), SQLValue::integer(limit * 6)})) {
            const FileRecord record = FileRecord::fromRow(row);
            const std::optional<QString> snip = row.string(QStringLiteral("snip"));
            const bool marked = snip && snip->contains(QStringLiteral("⟦"));
            if (const auto known = at.constFind(record.id); known != at.constEnd()) {
                if (!hits[*known].snippet && marked)
                    hits[*known].snippet = snip;
                continue;
            }
            FileHit hit;
            hit.file = record;
            hit.score = -*row.real(QStringLiteral("score"));
            hit.snippet = marked ? snip : std::nullopt;
            at.insert(record.id, hits.size());
            hits.append(hit);
            if (hits.size() >= limit)
                break;
        }
        return hits;
    };
    for (const QString& match : {QStringLiteral("\"harbor\""), QStringLiteral("\"harbor\" AND \"cedar\""),
                                 QStringLiteral("\"harb\"*"), QStringLiteral("(\"harbor\" OR \"pier\")")}) {
        for (const int64_t limit : {1, 2, 10}) {
            QList<FileHit> hits = store.fullText().searchFiles(match, FileFilter(), limit);
            store.fullText().cutSnippets(hits, 0, hits.size());
            const QList<FileHit> expected = folded(match, limit);
            ASSERT_EQ(hits.size(), expected.size()) << match.toStdString() << " " << limit;
            for (qsizetype i = 0; i < hits.size(); ++i) {
                EXPECT_EQ(hits[i].file.name, expected[i].file.name) << match.toStdString() << " " << i;
                EXPECT_DOUBLE_EQ(hits[i].score, expected[i].score) << match.toStdString() << " " << i;
                EXPECT_EQ(hits[i].snippet, expected[i].snippet) << match.toStdString() << " " << i;
            }
        }
    }
    // The fixture holds what the test is about.
    const QList<FileHit> all = folded(QStringLiteral("\"harbor\""), 10);
    const auto of = [&](const char* name) {
        return *std::find_if(all.begin(), all.end(), [&](const FileHit& hit) { return hit.file.name == QLatin1String(name); });
    };
    EXPECT_FALSE(of("harbor plan.txt").snippet);
    ASSERT_TRUE(of("harbor notes.txt").snippet);
    EXPECT_TRUE(of("harbor notes.txt").snippet->contains(QStringLiteral("⟦harbor⟧ and the cedar")));

    // A filter that leaves out the best matches by far: the files it keeps
    // are found past them, and are those of the same fold over the rows that pass.
    for (int i = 0; i < 40; ++i)
        plant(QStringLiteral("harbor log %1.md").arg(i), {QStringLiteral("harbor harbor harbor")});
    FileFilter textOnly;
    textOnly.extensions = {QStringLiteral("txt")};
    const FileFilter::Condition condition = textOnly.whereClause();
    const auto foldedPassing = [&](const QString& match, int64_t limit) {
        QList<FileHit> hits;
        QSet<int64_t> seen;
        for (const SQLRow& row : store.db().query(
                 QStringLiteral("SELECT bm25(passages, 6.0, 1.0) AS score, f.* FROM passages p "
                                "JOIN files f ON f.id = CAST(p.owner_id AS INTEGER) WHERE passages MATCH ? AND ") +
                     condition.sql + QStringLiteral(" ORDER BY score LIMIT ?"),
                 QList<SQLValue>{SQLValue::text(match)} + condition.binds << SQLValue::integer(limit * 6))) {
            const FileRecord record = FileRecord::fromRow(row);
            if (seen.contains(record.id))
                continue;
            seen.insert(record.id);
            FileHit hit;
            hit.file = record;
            hit.score = -*row.real(QStringLiteral("score"));
            hits.append(hit);
            if (hits.size() >= limit)
                break;
        }
        return hits;
    };
    for (const int64_t limit : {1, 2, 3}) {
        const QList<FileHit> hits = store.fullText().searchFiles(QStringLiteral("\"harbor\""), textOnly, limit);
        const QList<FileHit> expected = foldedPassing(QStringLiteral("\"harbor\""), limit);
        ASSERT_EQ(hits.size(), limit);
        ASSERT_EQ(hits.size(), expected.size()) << limit;
        for (qsizetype i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].file.name, expected[i].file.name) << limit << " " << i;
            EXPECT_DOUBLE_EQ(hits[i].score, expected[i].score) << limit << " " << i;
        }
    }
}

namespace {
// Counts the statements a connection runs that read one match from the
// passages' index, as run (with their values in place): each expands a word
// typed in part into every word it begins.
class MatchReads {
public:
    MatchReads(SQLiteDatabase& db, const QString& match)
        : db_(db), needle_(QStringLiteral("passages MATCH '") + match + QLatin1Char('\''))
    {
        db_.trace(SQLITE_TRACE_STMT, &MatchReads::seen, this);
    }
    ~MatchReads() { db_.trace(0, nullptr, nullptr); }
    MatchReads(const MatchReads&) = delete;
    MatchReads& operator=(const MatchReads&) = delete;
    int take() { return std::exchange(count_, 0); }

private:
    static int seen(unsigned /*event*/, void* context, void* statement, void* /*detail*/)
    {
        auto* self = static_cast<MatchReads*>(context);
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && QString::fromUtf8(sql).contains(self->needle_))
            ++self->count_;
        sqlite3_free(sql);
        return 0;
    }

    SQLiteDatabase& db_;
    const QString needle_;
    int count_ = 0;
};
} // namespace

// A common word typed as the Search screen sends it, its last word a prefix:
// the search reads it once (counted, the newest passages and those picked by
// their titles scored together), and the snippets of the rows shown once,
// though a file's best passage holds the word only in its title.
TEST(CommonWordSearchReads, APrefixIsReadOnceToRankAndOnceToCutTheSnippetsShown)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    const auto plant = [&](const QString& path, const QStringList& bodies) {
        const FileRecord r = recordAt(path, FileKind::Document, 10);
        store.fileRows().upsert({r}, QStringLiteral("/r"), 1);
        const int64_t id =
            *store.db()
                 .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(path)})
                 .first()
                 .integer(QStringLiteral("id"));
        store.passages().replacePassages(QStringLiteral("file"), QString::number(id),
                                         PassageStore::searchableTitle(r), bodies);
    };
    // Older than the passages scored: found by its title.
    plant(QStringLiteral("/r/old/ledger archive.txt"), {QStringLiteral("amber basil cedar")});
    addFiles(store, QStringLiteral("/r/a"), [](int i) {
        return i >= 675 ? QStringLiteral("ledger ledger ledger amber")
                        : QStringLiteral(
                              "ledger amber basil cedar delta ember fjord grove hollow ivory jade kelp");
    });
    // Its best passage holds the word in its title alone; its text's, far below.
    plant(QStringLiteral("/r/b/ledger notes.txt"),
          {QStringLiteral("nothing else"), QStringLiteral("filler words and then ledger with filler after")});

    const QString match = *FTSQuery::allTerms({QStringLiteral("ledger")}, true);
    ASSERT_EQ(match, QStringLiteral("\"ledger\"*"));
    MatchReads reads(store.db(), match);
    QList<FileHit> hits = store.fullText().searchFiles(match, FileFilter(), 10);
    EXPECT_EQ(reads.take(), 1);
    ASSERT_EQ(hits.size(), 10);
    store.fullText().cutSnippets(hits, 0, hits.size());
    EXPECT_EQ(reads.take(), 1);

    // The fixture holds what the test is about: both title matches are kept,
    // the old one without a snippet, the other with its text's.
    const auto of = [&](const QString& name) {
        return std::find_if(hits.begin(), hits.end(),
                            [&](const FileHit& hit) { return hit.file.name == name; });
    };
    ASSERT_NE(of(QStringLiteral("ledger archive.txt")), hits.end());
    EXPECT_FALSE(of(QStringLiteral("ledger archive.txt"))->snippet);
    ASSERT_NE(of(QStringLiteral("ledger notes.txt")), hits.end());
    ASSERT_TRUE(of(QStringLiteral("ledger notes.txt"))->snippet);
    EXPECT_TRUE(of(QStringLiteral("ledger notes.txt"))->snippet->contains(QStringLiteral("then ⟦ledger⟧")))
        << of(QStringLiteral("ledger notes.txt"))->snippet->toStdString();
}

namespace {
// Counts the statements a connection runs whose text holds `needle`.
class StatementsHolding {
public:
    StatementsHolding(SQLiteDatabase& db, const QString& needle) : db_(db), needle_(needle)
    {
        db_.trace(SQLITE_TRACE_STMT, &StatementsHolding::seen, this);
    }
    ~StatementsHolding() { db_.trace(0, nullptr, nullptr); }
    StatementsHolding(const StatementsHolding&) = delete;
    StatementsHolding& operator=(const StatementsHolding&) = delete;
    int take() { return std::exchange(count_, 0); }

private:
    static int seen(unsigned /*event*/, void* context, void* statement, void* /*detail*/)
    {
        auto* self = static_cast<StatementsHolding*>(context);
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            sql && QString::fromUtf8(sql).contains(self->needle_))
            ++self->count_;
        return 0;
    }

    SQLiteDatabase& db_;
    const QString needle_;
    int count_ = 0;
};
} // namespace

// A match rare enough to score in every passage that holds it is ranked in
// one pass over it and sorted by the store, not by FTS5's own sorter: every
// passage has the very score FTS5's bm25 rank gives it, and comes in FTS5's
// order, the lowest row id first among equal scores.
TEST(RareMatchRanking, EveryPassageHasFTS5sRankInItsOrderWithoutItsSorter)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    static const char* const words[] = {"harbor", "cedar", "amber", "basil", "cedars", "grove"};
    QList<FileRecord> records;
    for (int i = 0; i < 300; ++i)
        records << recordAt(QStringLiteral("/r/%1 %2.txt").arg(QLatin1String(words[i % 6])).arg(i),
                            FileKind::Document, 10);
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    store.db().transaction([&] {
        for (int i = 0; i < records.size(); ++i) {
            const int64_t id = *store.db()
                                    .query(QStringLiteral("SELECT id FROM files WHERE path = ?"),
                                           {SQLValue::text(records[i].path)})
                                    .first()
                                    .integer(QStringLiteral("id"));
            // Few lengths and words, so that many passages score alike.
            QStringList bodies;
            for (int p = 0; p < 3; ++p) {
                QStringList text;
                for (int k = 0; k < 3 + (i + p) % 4; ++k)
                    text << QLatin1String(words[(i * 5 + p * 3 + k * (i % 3 + 1)) % 6]);
                bodies << text.join(QLatin1Char(' '));
            }
            store.passages().replacePassages(QStringLiteral("file"), QString::number(id),
                                             PassageStore::searchableTitle(records[i]), bodies);
        }
    });

    const QStringList matches = {
        QStringLiteral("\"harbor\""),
        QStringLiteral("\"harbor\" AND \"ceda\"*"),
        QStringLiteral("(\"harbor\" OR \"basil\" OR \"ced\"*)"),
        QStringLiteral("\"harbor cedar\""),
        QStringLiteral("\"amber\" NOT \"grove\""),
        QStringLiteral("NEAR(\"harbor\" \"grove\", 2)"),
        QStringLiteral("title : \"basil\""),
        QStringLiteral("\"nowhere\""),
    };
    int tied = 0;
    for (const QString& match : matches) {
        SCOPED_TRACE(match.toStdString());
        const QList<SQLRow> expected = store.db().query(
            QStringLiteral("SELECT rowid AS id, rank AS score FROM passages WHERE passages MATCH ? "
                           "AND rank MATCH 'bm25(6.0, 1.0)' ORDER BY rank"),
            {SQLValue::text(match)});
        const QList<std::pair<int64_t, double>> ranked = CommonWordScoring(store.db()).everyPassageRanked(match);
        ASSERT_EQ(ranked.size(), expected.size());
        for (qsizetype i = 0; i < ranked.size(); ++i) {
            const double score = *expected[i].real(QStringLiteral("score"));
            EXPECT_EQ(ranked[i].first, *expected[i].integer(QStringLiteral("id"))) << i;
            // The very same double, not one a rounding away.
            EXPECT_EQ(std::memcmp(&ranked[i].second, &score, sizeof score), 0) << i << " " << ranked[i].second
                                                                                << " " << score;
            if (i > 0 && ranked[i].second == ranked[i - 1].second)
                ++tied;
        }
    }
    // The fixture holds what the order among equals is tested on.
    EXPECT_GT(tied, 100);

    // A file search of a rare match of two words ranks it so.
    const QString match = *FTSQuery::allTerms({QStringLiteral("harbor"), QStringLiteral("ceda")}, true);
    StatementsHolding sorted(store.db(), QStringLiteral("rank MATCH"));
    const QList<FileHit> hits = store.fullText().searchFiles(match, FileFilter(), 20);
    EXPECT_EQ(sorted.take(), 0);
    EXPECT_EQ(hits.size(), 20);
}

// A large folder removed beside a few files that stay, their passages and a
// meeting's among the removed folder's, some of whose were replaced since:
// the removed folder's passages are found from the few others, at the cost
// of those few, and every passage of the others is still scored as it is
// once the folder is gone.
TEST(CommonWordSearchWhileRowsWait, TheWaitingPassagesOfALargeFolderAreFoundFromTheFewOthers)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    const QString kept = QStringLiteral("/r/kept");
    const QString gone = QStringLiteral("/r/gone");
    constexpr int kGone = 2000;
    constexpr int kKept = 12;
    const auto records = [](const QString& root, int count) {
        QList<FileRecord> list;
        for (int i = 0; i < count; ++i)
            list << recordAt(root + QStringLiteral("/file%1.txt").arg(i), FileKind::Document, 100);
        return list;
    };
    store.fileRows().upsert(records(gone, kGone), gone, 1);
    store.fileRows().upsert(records(kept, kKept), kept, 1);
    const auto idOf = [&](const QString& path) {
        return QString::number(*store.db()
                                    .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(path)})
                                    .first()
                                    .integer(QStringLiteral("id")));
    };
    // The files that stay match less well than those that go, each its own way.
    const auto write = [&](const QString& root, int from, int to) {
        store.db().transaction([&] {
            for (int i = from; i < to; ++i) {
                const QString body = root == gone ? QStringLiteral("ledger ledger ledger ledger zephyr")
                                                  : QStringLiteral("ledger amber ") +
                                                        QStringLiteral("basil ").repeated(i % 5) +
                                                        QStringLiteral("ledger ").repeated(i % 3);
                store.passages().replacePassages(QStringLiteral("file"),
                                                 idOf(root + QStringLiteral("/file%1.txt").arg(i)),
                                                 QStringLiteral("file%1").arg(i), {body, body, body});
            }
        });
    };
    // The first passage and the newest are the removed folder's.
    write(gone, 0, kGone / 2);
    write(kept, 0, kKept / 2);
    store.passages().replacePassages(QStringLiteral("meeting"), QStringLiteral("1"), QStringLiteral("Standup"),
                                     {QStringLiteral("ledger review")});
    write(gone, kGone / 2, kGone);
    write(kept, kKept / 2, kKept);
    write(gone, 500, 501);

    ASSERT_EQ(store.sweep().leaveOutside({kept}), kGone);
    const QString word = QStringLiteral("\"ledger\"");
    const QSet<QString> types{QStringLiteral("file"), QStringLiteral("meeting")};
    const auto passages = [&] {
        QStringList list;
        for (const PassageHit& hit : store.fullText().searchPassages(word, types, std::nullopt, 40))
            list << hit.ownerType + QLatin1Char('/') + hit.ownerID + QLatin1Char('/') + QString::number(hit.ord);
        return list;
    };
    const auto files = [&] {
        QStringList list;
        for (const FileHit& hit : store.fullText().searchFiles(word, FileFilter(), 10))
            list << hit.file.path;
        return list;
    };
    const SQLiteDatabase::Work before = store.db().work();
    MatchReads reads(store.db(), word);
    const QStringList waitingPassages = passages();
    // The reads the scoring makes (past the waiting passages, to find the word
    // common only for them, to count it and two to score the others), and no
    // read before them to find it common: the spans cost less than that here.
    constexpr int kScoringReads = 5;
    EXPECT_EQ(reads.take(), kScoringReads);
    const SQLiteDatabase::Work first = store.db().work() - before;
    // Asked again, the spans are known.
    const SQLiteDatabase::Work againBefore = store.db().work();
    EXPECT_EQ(passages(), waitingPassages);
    const SQLiteDatabase::Work again = store.db().work() - againBefore;
    EXPECT_EQ(reads.take(), kScoringReads);
    // A lookup of each waiting file's passages is a few pages each.
    EXPECT_LT(first.pageFetches - again.pageFetches, kGone / 4);
    const QStringList waitingFiles = files();

    // Every passage of the files that stay, and the meeting's: fewer than asked for.
    EXPECT_EQ(waitingPassages.size(), kKept * 3 + 1);
    EXPECT_TRUE(waitingPassages.contains(QStringLiteral("meeting/1/0"))) << waitingPassages.join(' ').toStdString();
    ASSERT_EQ(waitingFiles.size(), 10);
    for (const QString& path : waitingFiles)
        EXPECT_TRUE(path.startsWith(kept + QLatin1Char('/'))) << path.toStdString();

    EXPECT_EQ(store.sweep().sweepLeaving(CancellationToken()), kGone);
    EXPECT_EQ(passages(), waitingPassages);
    EXPECT_EQ(files(), waitingFiles);
}
