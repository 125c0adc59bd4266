/*
 * Checks SearchEngine against a real IndexStore in a temporary SQLite file. It covers keyword
 * search with prefix and stem handling, the top-up with files holding any keyword, and the
 * newest-first filtered listing when there are no keywords. It also covers snippets, errors,
 * cancellation and concurrent use. Each fixture owns a fresh store and an engine built on it. add
 * writes a file row and its passages through the store, so later searches in the same test see
 * them at once. Names are usually sorted before comparison because rank among similar matches is
 * not pinned. One test instead checks scores and snippets against direct full-text queries.
 */
#include "search/SearchEngine.h"

#include "index/FTSQuery.h"
#include "index/IndexStore.h"
#include "platform/Cancellation.h"
#include "search/LocalQueryParser.h"
#include "support/TempDir.h"
#include "support/TestText.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Modification times are seconds since the epoch in UTC, and the listing tests rely on larger
// meaning newer.
QDateTime at(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Builds a query without the parser, so the engine receives the words exactly as given. The raw
// text is the keywords joined by spaces.
SearchQuery words(const QStringList& keywords, const QStringList& related = {}, FileFilter filter = {})
{
    SearchQuery query;
    query.raw = keywords.join(QLatin1Char(' '));
    query.keywords = keywords;
    query.relatedTerms = related;
    query.filter = std::move(filter);
    return query;
}

QStringList names(const QList<FileHit>& hits)
{
    QStringList list;
    for (const FileHit& hit : hits)
        list.append(hit.file.name);
    return list;
}

class SearchEngineTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the directory first, then the store inside it, then
    // the engine over the store.
    SearchEngineTest() : store(dir.file(QStringLiteral("Library.sqlite"))), engine(store) {}

    // A file named `name` (in a folder whose words match nothing searched for)
    // holding `text`, modified at `modified` seconds.
    int64_t add(const QString& name, const QString& text, int64_t modified = 1000,
                FileKind kind = FileKind::Document)
    {
        // The row lives under /lib/zq/ so that its folder words cannot match any keyword searched
        // for.
        FileRecord r;
        r.path = QStringLiteral("/lib/zq/") + name;
        r.name = name;
        r.ext = name.section(QLatin1Char('.'), -1);
        r.kind = kind;
        r.size = 100;
        r.modified = at(modified);
        store.fileRows().upsert({r}, QStringLiteral("/lib"), 1);
        // The id is read back through the file's path so passages can be stored against it.
        const int64_t id =
            *store.db()
                 .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(r.path)})
                 .first()
                 .integer(QStringLiteral("id"));
        // A file added with empty text has no passages. Keyword searches cannot find it, but the
        // listing still can.
        if (!text.isEmpty())
            store.passages().storeText(id, r, text, std::nullopt);
        return id;
    }

    TempDir dir;
    IndexStore store;
    SearchEngine engine;
};

} // namespace

TEST_F(SearchEngineTest, EveryKeywordMustMatchAndTheLastIsAPrefix)
{
    add(QStringLiteral("f1.txt"), QStringLiteral("invoice for march from acme"));
    add(QStringLiteral("f2.txt"), QStringLiteral("invoice for april"));
    add(QStringLiteral("f3.txt"), QStringLiteral("receipt from acme"));
    add(QStringLiteral("f4.txt"), QStringLiteral("the ma and pa shop"));

    // The files holding every keyword come first; with two or more keywords
    // and few of those, the files holding any keyword (whole words) follow.
    struct Case {
        QStringList keywords;
        QStringList every; // in any order
        QStringList any;   // in any order, after those
    };
    // "inv" is a prefix only as the last keyword. "acme inv" therefore finds f1 with both words,
    // and the top-up adds f3 through the whole word acme. "inv acme" needs the whole word inv,
    // which no file holds, so only the top-up with acme remains. "ma" is too short for a prefix
    // and skips "march", and a single letter yields no token.
    const Case cases[] = {
        {list({"invoice", "acme"}), list({"f1.txt"}), list({"f2.txt", "f3.txt"})},
        {list({"acme"}), list({"f1.txt", "f3.txt"}), {}},
        {list({"inv"}), list({"f1.txt", "f2.txt"}), {}},             // three letters: a prefix
        {list({"acme", "inv"}), list({"f1.txt"}), list({"f3.txt"})}, // a prefix only when last
        {list({"inv", "acme"}), {}, list({"f1.txt", "f3.txt"})},
        {list({"ma"}), list({"f4.txt"}), {}}, // two letters must match whole: not "march"
        {list({"marc"}), list({"f1.txt"}), {}},
        {list({"x"}), {}, {}}, // no token left: nothing
    };
    for (const Case& c : cases) {
        const QStringList found = names(engine.search(words(c.keywords), 80));
        // The first every.size() hits are the files holding all keywords, and the rest come from
        // the top-up. Each part is sorted on its own, because order within a part is not pinned.
        QStringList every = found.mid(0, c.every.size());
        QStringList any = found.mid(c.every.size());
        every.sort();
        any.sort();
        EXPECT_EQ(every, c.every) << c.keywords.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(any, c.any) << c.keywords.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(SearchEngineTest, APartWordFindsEveryFileHoldingAWordItBegins)
{
    // The index holds stems: hyphenation is held as hyphen, so the part
    // "hyphenat" is not a prefix of what is held.
    add(QStringLiteral("f1.txt"), QStringLiteral("the hyphenation rules of the press"));
    add(QStringLiteral("f2.txt"), QStringLiteral("hyphenated words"));
    add(QStringLiteral("f3.txt"), QStringLiteral("a hyphenating tool"));
    add(QStringLiteral("f4.txt"), QStringLiteral("she hyphenates names"));
    add(QStringLiteral("f5.txt"), QStringLiteral("the university library"));
    add(QStringLiteral("f6.txt"), QStringLiteral("universal joints"));
    add(QStringLiteral("f7.txt"), QStringLiteral("generous rules"));
    struct Case {
        QStringList keywords;
        QStringList found; // in any order
    };
    // "rules hyphenat" finds f1 with both words. The top-up then uses only the whole word rules,
    // which adds f7 but none of the hyphen files. The part word takes no part in the top-up.
    const Case cases[] = {
        {list({"hyphenat"}), list({"f1.txt", "f2.txt", "f3.txt", "f4.txt"})},
        {list({"hyphenx"}), {}},
        {list({"hyph"}), list({"f1.txt", "f2.txt", "f3.txt", "f4.txt"})},
        // With few files holding both, those holding the whole word rules follow.
        {list({"rules", "hyphenat"}), list({"f1.txt", "f7.txt"})},
        // University and universal share their stem.
        {list({"universit"}), list({"f5.txt", "f6.txt"})},
        {list({"univers"}), list({"f5.txt", "f6.txt"})},
        // Whole words keep their stemming: every form of hyphen.
        {list({"hyphenation"}), list({"f1.txt", "f2.txt", "f3.txt", "f4.txt"})},
    };
    for (const Case& c : cases) {
        QStringList found = names(engine.search(words(c.keywords), 80));
        found.sort();
        EXPECT_EQ(found, c.found) << c.keywords.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(SearchEngineTest, APartWordBeginningNoLongerWordFindsWhatItsPrefixFinds)
{
    // craik begins a longer word of the library's; gijik, note (notes is
    // held as note) and runnin (running is held as run) none.
    add(QStringLiteral("f1.txt"), QStringLiteral("craik and gijik in the notes"));
    add(QStringLiteral("f2.txt"), QStringLiteral("the craikabraix notes"));
    add(QStringLiteral("f3.txt"), QStringLiteral("gijik, then more gijik"));
    add(QStringLiteral("f4.txt"), QStringLiteral("running notes"));
    struct Case {
        const char* prefix;
        bool beginsNoLongerWord;
    };
    // craik and gij each begin a longer held word. note and notes are held only as note, and
    // runnin only as run. zzzz matches nothing held.
    const Case held[] = {
        {"craik", false}, {"gij", false},  {"craikabraix", true}, {"gijik", true},
        {"note", true},   {"notes", true}, {"runnin", true},      {"zzzz", true},
    };
    for (const Case& c : held)
        EXPECT_EQ(store.fullText().beginsNoLongerWord(QString::fromUtf8(c.prefix)), c.beginsNoLongerWord) << c.prefix;

    // The files holding every word, each as the prefix finds it, with the
    // same score and snippet; a top-up with any of the words may follow.
    const auto asPrefix = [&](const QStringList& keywords) {
        const QString prefix = *FTSQuery::prefixToken(keywords);
        QList<FileHit> hits = store.fullText().searchFiles(
            *FTSQuery::allTerms(keywords, true, store.fullText().prefixForms(prefix)), {}, 80);
        engine.cutSnippets(hits, 0, hits.size());
        return hits;
    };
    const QList<QStringList> searches{list({"craik"}), list({"gijik"}), list({"notes", "gijik"}),
                                      list({"gijik", "notes"}), list({"runnin"}), list({"craikabraix"})};
    for (const QStringList& keywords : searches) {
        QList<FileHit> found = engine.search(words(keywords), 80);
        engine.cutSnippets(found, 0, found.size());
        const QList<FileHit> expected = asPrefix(keywords);
        // A non-empty expectation keeps the comparison below from passing vacuously.
        ASSERT_FALSE(expected.isEmpty()) << keywords.join(QLatin1Char(' ')).toStdString();
        // Only the leading hits are compared, because a top-up may follow them.
        ASSERT_EQ(names(found.mid(0, expected.size())), names(expected))
            << keywords.join(QLatin1Char(' ')).toStdString();
        for (qsizetype i = 0; i < expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(found[i].score, expected[i].score) << found[i].file.name.toStdString();
            EXPECT_EQ(found[i].snippet, expected[i].snippet) << found[i].file.name.toStdString();
        }
    }
    QStringList craik = names(engine.search(words(list({"craik"})), 80));
    craik.sort();
    EXPECT_EQ(craik, list({"f1.txt", "f2.txt"}));

    // A longer word stored since is found from the next search on.
    add(QStringLiteral("f5.txt"), QStringLiteral("gijikob"));
    EXPECT_FALSE(store.fullText().beginsNoLongerWord(QStringLiteral("gijik")));
    QStringList gijik = names(engine.search(words(list({"gijik"})), 80));
    gijik.sort();
    EXPECT_EQ(gijik, list({"f1.txt", "f3.txt", "f5.txt"}));
}

TEST_F(SearchEngineTest, FilesHoldingEveryWordInDifferentPassagesAreFoundAfterThoseHoldingThemTogether)
{
    // The phrase is 27 characters, so 89 repeats give 2403 characters. This pushes the two words
    // apart, and text built this way is found only after the files holding both together.
    QString filler;
    while (filler.size() < 2400)
        filler += QStringLiteral("lorem ipsum dolor sit amet ");
    // Eight files hold both words in one passage: enough that no search of
    // any one word tops the list up.
    QStringList together;
    // Eight files holding both words is the point at which the top-up stops, so the other files'
    // ranks are not mixed with top-up results.
    for (int i = 0; i < 8; ++i) {
        together.append(QStringLiteral("together-%1.txt").arg(i));
        add(together.back(), QStringLiteral("from alpha to omega"));
    }
    add(QStringLiteral("apart.txt"), QStringLiteral("alpha begins here. ") + filler + QStringLiteral(" omega ends it."));
    add(QStringLiteral("apart.png"),
        QStringLiteral("alpha begins here. ") + filler + QStringLiteral(" omega ends it."), 1000, FileKind::Image);
    // One word in the name (the title, on the first passage), the other deep in the text.
    add(QStringLiteral("omega-notes.txt"), filler + QStringLiteral(" alpha at last"));
    add(QStringLiteral("alone.txt"), QStringLiteral("alpha only ") + filler);

    QList<FileHit> hits = engine.search(words(list({"alpha", "omega"})), 80);
    // The count is 11: the eight files holding both words plus three apart. alone.txt lacks omega
    // and the eight stop any top-up, so it is excluded.
    ASSERT_EQ(hits.size(), 11) << names(hits).join(QLatin1Char(' ')).toStdString();
    engine.cutSnippets(hits, 0, hits.size());
    QStringList first = names(hits.mid(0, 8));
    first.sort();
    EXPECT_EQ(first, together);
    QStringList apart = names(hits.mid(8));
    apart.sort();
    EXPECT_EQ(apart, list({"apart.png", "apart.txt", "omega-notes.txt"}));
    // The two words are too far apart for one snippet, so each snippet marks at least one of them.
    for (const FileHit& hit : hits.mid(8)) {
        ASSERT_TRUE(hit.snippet) << hit.file.name.toStdString();
        EXPECT_TRUE(hit.snippet->contains(QStringLiteral("⟦alpha⟧")) ||
                    hit.snippet->contains(QStringLiteral("⟦omega⟧")))
            << hit.snippet->toStdString();
    }

    struct Case {
        SearchQuery query;
        QStringList apart; // after the eight, in any order
    };
    FileFilter documents;
    documents.kinds = {FileKind::Document};
    // Keyword order does not matter, a prefix works as the last keyword, and a kind filter removes
    // the image.
    const Case cases[] = {
        {words(list({"omega", "alpha"})), list({"apart.png", "apart.txt", "omega-notes.txt"})},
        {words(list({"alpha", "ome"})), list({"apart.png", "apart.txt", "omega-notes.txt"})},
        {words(list({"alpha", "omega"}), {}, documents), list({"apart.txt", "omega-notes.txt"})},
    };
    for (const Case& c : cases) {
        const QList<FileHit> found = engine.search(c.query, 80);
        QStringList apart = names(found.mid(8));
        apart.sort();
        EXPECT_EQ(apart, c.apart) << c.query.keywords.join(QLatin1Char(' ')).toStdString();
    }
    // No file holds a third word: the files holding any of them follow.
    EXPECT_EQ(engine.search(words(list({"alpha", "omega", "zebra"})), 80).size(), 12);
}

TEST_F(SearchEngineTest, TopsUpWithAnyKeywordWhenAllOfThemFindSevenOrFewer)
{
    for (int i = 0; i < 3; ++i)
        add(QStringLiteral("both%1.txt").arg(i), QStringLiteral("lease agreement signed"));
    // Odd i gives "lease renewal" (one1, one3) and even i gives "agreement draft", so each of the
    // five holds exactly one keyword.
    for (int i = 0; i < 5; ++i)
        add(QStringLiteral("one%1.txt").arg(i),
            i % 2 ? QStringLiteral("lease renewal") : QStringLiteral("agreement draft"));
    add(QStringLiteral("none.txt"), QStringLiteral("unrelated text"));

    const QList<FileHit> hits = engine.search(words(list({"lease", "agreement"})), 80);
    ASSERT_EQ(hits.size(), 8);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(hits[i].file.name.startsWith(QLatin1String("both"))) << i;
    for (int i = 3; i < 8; ++i)
        EXPECT_TRUE(hits[i].file.name.startsWith(QLatin1String("one"))) << i;

    // A single keyword never tops up, however few files it finds.
    EXPECT_EQ(engine.search(words(list({"renewal"})), 80).size(), 2);
    // A limit cuts the whole list.
    EXPECT_EQ(names(engine.search(words(list({"lease", "agreement"})), 4)).mid(0, 3), names(hits).mid(0, 3));
    EXPECT_EQ(engine.search(words(list({"lease", "agreement"})), 4).size(), 4);
}

TEST_F(SearchEngineTest, NoTopUpOnceEightFilesHoldEveryKeyword)
{
    for (int i = 0; i < 8; ++i)
        add(QStringLiteral("both%1.txt").arg(i), QStringLiteral("lease agreement"));
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("one%1.txt").arg(i), QStringLiteral("lease only"));
    const QList<FileHit> hits = engine.search(words(list({"lease", "agreement"})), 80);
    EXPECT_EQ(hits.size(), 8);
    for (const FileHit& hit : hits)
        EXPECT_TRUE(hit.file.name.startsWith(QLatin1String("both")));
}

// The five files holding both words also hold alpha, so the top-up would find them again. They
// must appear once: 5 from the first query plus 15 of the 30 others reaches the limit of 20.
TEST_F(SearchEngineTest, TopUpKeepsEachFileOnceAndStopsAtTheLimit)
{
    for (int i = 0; i < 5; ++i)
        add(QStringLiteral("both%1.txt").arg(i), QStringLiteral("alpha beta"));
    for (int i = 0; i < 30; ++i)
        add(QStringLiteral("one%1.txt").arg(i), QStringLiteral("alpha gamma"));
    const QList<FileHit> hits = engine.search(words(list({"alpha", "beta"})), 20);
    ASSERT_EQ(hits.size(), 20);
    QSet<int64_t> ids;
    for (int i = 0; i < 20; ++i) {
        ids.insert(hits[i].file.id);
        EXPECT_EQ(hits[i].file.name.startsWith(QLatin1String("both")), i < 5) << i;
    }
    EXPECT_EQ(ids.size(), 20);
}

TEST_F(SearchEngineTest, WithoutKeywordsListsTheNewestFilesThatPassTheFilter)
{
    add(QStringLiteral("old.pdf"), QStringLiteral("text"), 1000);
    add(QStringLiteral("new.pdf"), QString(), 3000);
    add(QStringLiteral("mid.png"), QString(), 2000, FileKind::Image);
    add(QStringLiteral("newest.txt"), QString(), 4000);

    const QList<FileHit> all = engine.search(SearchQuery(), 80);
    // Files are ordered by modification time, newest first: 4000, 3000, 2000, 1000. Files without
    // text are listed too.
    EXPECT_EQ(names(all), list({"newest.txt", "new.pdf", "mid.png", "old.pdf"}));
    for (const FileHit& hit : all) {
        EXPECT_EQ(hit.score, 0);
        EXPECT_FALSE(hit.snippet);
        EXPECT_FALSE(hit.reason);
    }
    FileFilter pdfs;
    pdfs.extensions = {QStringLiteral("pdf")};
    EXPECT_EQ(names(engine.search(words({}, {}, pdfs), 80)), list({"new.pdf", "old.pdf"}));
    EXPECT_EQ(names(engine.search(words({}, {}, pdfs), 1)), list({"new.pdf"}));
    EXPECT_TRUE(engine.search(SearchQuery(), 0).isEmpty());

    // A parsed request with filters only runs the same listing.
    const SearchQuery parsed = LocalQueryParser(at(5000), SearchCalendar(QTimeZone::utc(), 1, QLocale()))
                                   .parse(QStringLiteral("find pdfs"));
    ASSERT_TRUE(parsed.keywords.isEmpty());
    EXPECT_EQ(names(engine.search(parsed, 80)), list({"new.pdf", "old.pdf"}));
}

TEST_F(SearchEngineTest, KeywordsAndFiltersTogether)
{
    add(QStringLiteral("a.pdf"), QStringLiteral("budget plan"), 1000);
    add(QStringLiteral("b.txt"), QStringLiteral("budget plan"), 1000);
    add(QStringLiteral("c.pdf"), QStringLiteral("budget review"), 9000);
    FileFilter pdfs;
    pdfs.extensions = {QStringLiteral("pdf")};
    QStringList found = names(engine.search(words(list({"budget"}), {}, pdfs), 80));
    found.sort();
    EXPECT_EQ(found, list({"a.pdf", "c.pdf"}));
    pdfs.dateTo = at(5000);
    // The date cap of 5000 excludes c.pdf, which was modified at 9000.
    EXPECT_EQ(names(engine.search(words(list({"budget"}), {}, pdfs), 80)), list({"a.pdf"}));
    // The top-up keeps the filter too.
    EXPECT_EQ(names(engine.search(words(list({"budget", "nowhere"}), {}, pdfs), 80)), list({"a.pdf"}));
}

TEST_F(SearchEngineTest, ASizeNoFileCanReachFindsNothing)
{
    add(QStringLiteral("report.pdf"), QStringLiteral("quarterly report"), 1000);
    const LocalQueryParser parser(at(5000), SearchCalendar(QTimeZone::utc(), 1, QLocale()));
    // report.pdf is 100 bytes, above the 5-byte minimum.
    EXPECT_EQ(names(engine.search(parser.parse(QStringLiteral("bigger than 5 bytes")), 80)),
              list({"report.pdf"}));
    // A minimum too large to count excludes every file rather than failing or being ignored.
    EXPECT_TRUE(engine.search(parser.parse(QStringLiteral("bigger than 99999999999999999999 GB")), 80).isEmpty());
    EXPECT_TRUE(engine.search(parser.parse(QStringLiteral("report over 99999999999999999999 tb")), 80).isEmpty());
    // A ceiling too large to count holds every file.
    EXPECT_EQ(names(engine.search(parser.parse(QStringLiteral("under 99999999999999999999 GB")), 80)),
              list({"report.pdf"}));
}

TEST_F(SearchEngineTest, SnippetsMarkTheMatches)
{
    add(QStringLiteral("memo.txt"), QStringLiteral("Please pay the invoice before Friday."));
    // "invoic" is the last keyword and so acts as a prefix. The marked word in the snippet is the
    // full "invoice" as written in the text.
    QList<FileHit> hits = engine.search(words(list({"invoic"})), 80);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_FALSE(hits[0].snippet); // cut when the row is shown
    // Snippets are filled only for the hits in the range given, here the first.
    engine.cutSnippets(hits, 0, 1);
    ASSERT_TRUE(hits[0].snippet);
    EXPECT_TRUE(hits[0].snippet->contains(QStringLiteral("⟦invoice⟧"))) << hits[0].snippet->toStdString();
    EXPECT_GT(hits[0].score, 0);
    EXPECT_FALSE(hits[0].reason);
}

TEST_F(SearchEngineTest, BroadSearchFindsAnyKeywordOrRelatedTerm)
{
    add(QStringLiteral("i.txt"), QStringLiteral("invoice 12"));
    add(QStringLiteral("r.txt"), QStringLiteral("receipt 7"));
    add(QStringLiteral("b.txt"), QStringLiteral("bill of sale"));
    add(QStringLiteral("n.txt"), QStringLiteral("nothing here"), 5000);

    // Files match any keyword or related term, so n.txt alone is left out.
    QStringList found = names(engine.searchBroad(words(list({"invoice"}), list({"receipt", "bill"})), 40));
    found.sort();
    EXPECT_EQ(found, list({"b.txt", "i.txt", "r.txt"}));
    // Nothing to look for: the filtered listing.
    EXPECT_EQ(names(engine.searchBroad(SearchQuery(), 1)), list({"n.txt"}));
    // Related terms alone are searched for as alternatives by search too.
    found = names(engine.search(words({}, list({"receipt", "bill"})), 40));
    found.sort();
    EXPECT_EQ(found, list({"b.txt", "r.txt"}));
}

TEST_F(SearchEngineTest, RequestsWithFullTextSyntaxAreJustWords)
{
    add(QStringLiteral("near.txt"), QStringLiteral("near the budget or the plan"));
    const SearchCalendar calendar(QTimeZone::utc(), 1, QLocale());
    const QString requests[] = {
        QStringLiteral("\"budget"),
        QStringLiteral("NEAR(budget plan)"),
        QStringLiteral("budget OR plan AND -draft"),
        QStringLiteral("col:budget ^plan *"),
        QStringLiteral("a b c"),
        QStringLiteral("😀 \u0301 تقرير"),
        QString(),
    };
    for (const QString& request : requests) {
        // Each request goes through the parser as a user would type it. Neither search may raise a
        // full-text syntax error.
        const SearchQuery query = LocalQueryParser(at(0), calendar).parse(request);
        EXPECT_NO_THROW(engine.search(query, 80)) << request.toStdString();
        EXPECT_NO_THROW(engine.searchBroad(query, 40)) << request.toStdString();
    }
    // NEAR and the parentheses are treated as plain words, and near.txt holds near, budget and
    // plan.
    EXPECT_EQ(names(engine.search(
                  LocalQueryParser(at(0), calendar).parse(QStringLiteral("NEAR(budget plan)")), 80)),
              list({"near.txt"}));
}

TEST_F(SearchEngineTest, DatabaseErrorsReachTheCaller)
{
    add(QStringLiteral("a.txt"), QStringLiteral("budget"));
    // Dropping the passages table makes every keyword query fail inside SQLite.
    store.db().exec(QStringLiteral("DROP TABLE passages"));
    EXPECT_THROW(engine.search(words(list({"budget"})), 80), SQLiteError);
    EXPECT_THROW(engine.searchBroad(words(list({"budget"})), 80), SQLiteError);
    // The listing does not read the passages.
    EXPECT_EQ(engine.search(SearchQuery(), 80).size(), 1);
}

TEST_F(SearchEngineTest, AFailingTopUpFailsTheWholeSearch)
{
    // Two files hold both words in short passages; others hold one word in
    // a passage longer than the connection will return. The all-words query
    // succeeds, the top-up that follows fails: the caller must get the error,
    // not the two hits as if they were everything.
    add(QStringLiteral("a.txt"), QStringLiteral("lease agreement"));
    add(QStringLiteral("b.txt"), QStringLiteral("lease agreement"));
    add(QStringLiteral("c.txt"), QStringLiteral("lease ") + QString(300, QLatin1Char('z')));
    // Before the limit, the search finds a.txt and b.txt, and the top-up adds c.txt through lease.
    ASSERT_EQ(engine.search(words(list({"lease", "agreement"})), 80).size(), 3);

    // The length limit is set on the connection, so every later query reading c.txt's longer
    // passage fails.
    store.db().setLimit(SQLITE_LIMIT_LENGTH, 200);
    // With a limit of one, the all-words query fills the list and the top-up never runs.
    EXPECT_EQ(engine.search(words(list({"lease", "agreement"})), 1).size(), 1); // full: no top-up
    EXPECT_THROW(engine.search(words(list({"lease", "agreement"})), 80), SQLiteError);
}

TEST_F(SearchEngineTest, ACancelledSearchStopsWithoutResults)
{
    add(QStringLiteral("a.txt"), QStringLiteral("budget"));
    CancellationToken token;
    EXPECT_EQ(engine.search(words(list({"budget"})), 80, &token).size(), 1);
    // Cancelling the token makes keyword search, broad search and the listing all throw
    // TaskCancelled.
    token.cancel();
    EXPECT_THROW(engine.search(words(list({"budget"})), 80, &token), TaskCancelled);
    EXPECT_THROW(engine.searchBroad(words(list({"budget"})), 80, &token), TaskCancelled);
    EXPECT_THROW(engine.search(SearchQuery(), 80, &token), TaskCancelled);
    // Other callers are not affected.
    EXPECT_EQ(engine.search(words(list({"budget"})), 80).size(), 1);
}

TEST_F(SearchEngineTest, ConcurrentSearchesGiveWhatSearchesOneByOneGive)
{
    // File i holds word<i>, common and shared<i mod 3>, with a distinct modification time so
    // listing order is fixed.
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("f%1.txt").arg(i), QStringLiteral("word%1 common shared%2").arg(i).arg(i % 3),
            1000 + i);
    const QList<SearchQuery> queries{words(list({"common"})), words(list({"shared1", "word4"})),
                                     SearchQuery(), words(list({"wor"}))};
    QList<QList<FileHit>> alone;
    for (const SearchQuery& query : queries)
        alone.append(engine.search(query, 80));
    std::vector<std::thread> threads;
    // Each thread appends only to its own pre-sized element, so the vectors are never resized
    // while threads run.
    std::vector<QList<QList<FileHit>>> together(4);
    for (auto& out : together)
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round)
                for (const SearchQuery& query : queries)
                    out.append(engine.search(query, 80));
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& out : together)
        for (qsizetype i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], alone[i % queries.size()]);
}
