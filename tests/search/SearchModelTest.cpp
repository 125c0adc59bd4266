#include "search/SearchModel.h"

#include "claude/ClaudeClient.h"
#include "claude/ClaudeError.h"
#include "index/IndexStore.h"
#include "search/SearchEngine.h"
#include "settings/AppSettings.h"
#include "settings/PreferencesStore.h"
#include "support/FakeMessagesServer.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"
#include "support/TestText.h"
#include "support/Waiting.h"
#include "views/FileItem.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>

#include <sqlite3.h>

#include <atomic>

namespace {
using Phase = SearchModel::Phase;

QByteArray planJSON(const char* keywords, const char* summary, const char* extra = "")
{
    return QByteArray(R"({"keywords":)") + keywords +
           R"(,"related_terms":["tariff"],"kinds":[],"extensions":[],"date_field":"any","date_from":"",)"
           R"("date_to":"","min_bytes":0,"max_bytes":0,"sources":[],"screenshots_only":false,"summary":")" +
           summary + "\"" + extra + "}";
}

FakeMessagesServer::Reply text(const QByteArray& json, const char* stop = "end_turn")
{
    return FakeMessagesServer::Reply::json(200, FakeMessagesServer::textMessage(QString::fromUtf8(json), q(stop)));
}

QString userTextOf(const FakeMessagesServer::Request& request)
{
    const JSONValue body = JSONValue::parse(request.body);
    return body.member(q("messages"))->arrayValue()->front().stringMember(q("content")).value_or(QString());
}

QStringList names(const QList<FileHit>& hits)
{
    QStringList list;
    for (const FileHit& hit : hits)
        list.append(hit.file.name);
    return list;
}

// The hits a list shows, read the way its rows read them.
QList<FileHit> shown(const SearchResultListModel* list)
{
    QList<FileHit> hits;
    for (int row = 0; row < list->rowCount(); ++row)
        hits.append(list->data(list->index(row), SearchResultListModel::HitRole).value<FileHitItem>().hit());
    return hits;
}

// The chips the chip row shows.
QVariantList shown(const ChipListModel* list)
{
    QVariantList chips;
    for (int row = 0; row < list->rowCount(); ++row)
        chips.append(list->data(list->index(row), ChipListModel::ChipRole));
    return chips;
}

class SearchModelTest : public ::testing::Test {
protected:
    SearchModelTest()
        : store(dir.file(q("Library.sqlite"))), engine(store),
          settings(std::make_shared<PreferencesStore>(dir.file(q("config/Ondrel.json")))),
          claude([this] { return keyFor(); }, clientOptions()), model(engine, claude, settings)
    {
        settings.setFastModel(q("claude-haiku-5-5"));
        SearchModel::Environment environment;
        environment.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(22, 0), QTimeZone::utc()); };
        environment.calendar = [] {
            return SearchCalendar(QTimeZone("Australia/Sydney"), 2, QLocale(QLocale::English, QLocale::Australia));
        };
        environment.localeName = [] { return q("en_AU.UTF-8"); };
        environment.localDelay = std::chrono::milliseconds(5);
        environment.autoDelay = std::chrono::minutes(10);
        model.setEnvironment(environment);
        QObject::connect(&model, &SearchModel::phaseChanged, [this] { phases.append(model.phaseName()); });

        plan = add(q("agl-plan.pdf"), q("AGL residential electricity plan tariff 29.7c per kWh"));
        lease = add(q("lease.pdf"), q("lease agreement for the apartment, electricity included"));
        for (int i = 0; i < 12; ++i)
            add(q("bill-%1.pdf").arg(i), q("quarterly electricity bill number %1").arg(i));
    }

    ClaudeClient::Options clientOptions()
    {
        ClaudeClient::Options options;
        options.baseURL = server.baseURL();
        options.retryDelay = [](int) { return std::chrono::milliseconds(1); };
        return options;
    }

    std::optional<QString> keyFor()
    {
        if (keyLeftFor >= 0 && keyLeftFor-- == 0)
            key = std::nullopt;
        return key;
    }

    int64_t add(const QString& name, const QString& body)
    {
        FileRecord r;
        r.path = q("/lib/zq/") + name;
        r.name = name;
        r.ext = q("pdf");
        r.kind = FileKind::Document;
        r.size = 1000;
        r.modified = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
        store.fileRows().upsert({r}, q("/lib"), 1);
        const int64_t id = *store.db()
                                .query(q("SELECT id FROM files WHERE path = ?"), {SQLValue::text(r.path)})
                                .first()
                                .integer(q("id"));
        store.passages().storeText(id, r, body, std::nullopt);
        return id;
    }

    bool settle() { return waitUntil([this] { return !model.busy(); }); }

    // Lets queued replies of cancelled work arrive and be dropped.
    void drain(int milliseconds = 300)
    {
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() > milliseconds; });
    }

    TempDir dir;
    IndexStore store;
    SearchEngine engine;
    AppSettings settings;
    FakeMessagesServer server;
    std::optional<QString> key = q("sk-ant-test-0123456789abcdef");
    std::atomic<int> keyLeftFor = -1;
    ClaudeClient claude;
    SearchModel model;
    QStringList phases;
    int64_t plan = 0;
    int64_t lease = 0;
};
} // namespace

TEST_F(SearchModelTest, LocalResultsFirstThenClaudesReadingThenBestMatches)
{
    using Tester = QAbstractItemModelTester;
    const Tester results(model.resultList(), Tester::FailureReportingMode::Fatal);
    const Tester ranked(model.rankedList(), Tester::FailureReportingMode::Fatal);
    const Tester others(model.otherResultList(), Tester::FailureReportingMode::Fatal);
    model.setText(q("electricity plan"));
    EXPECT_EQ(model.phase(), Phase::Searching);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.phase(), Phase::Done);
    EXPECT_TRUE(names(model.results()).contains(q("agl-plan.pdf")));
    EXPECT_EQ(server.requestCount(), 0); // two words: no automatic run

    server.enqueue(text(planJSON(R"(["electricity"])", "Home electricity plan")));
    server.enqueue(text(QByteArray(R"({"matches":[{"id":)") + QByteArray::number(plan) +
                        R"(,"relevance":7.5,"reason":"AGL residential plan"},{"id":999999,"relevance":0.9,"reason":"x"},)"
                        R"({"id":)" + QByteArray::number(lease) + R"(,"relevance":0.349,"reason":"mentions electricity"}]})"));
    model.submit();
    EXPECT_EQ(model.phase(), Phase::Understanding);
    ASSERT_TRUE(settle());

    EXPECT_EQ(phases, list({"searching", "done", "understanding", "ranking", "done"}));
    EXPECT_TRUE(model.aiAnswered());
    EXPECT_EQ(model.query().summary, q("Home electricity plan"));
    EXPECT_EQ(model.query().relatedTerms, QList<QString>{q("tariff")});
    ASSERT_EQ(model.ranked().size(), 1);
    EXPECT_EQ(model.ranked()[0].file.id, plan);
    EXPECT_EQ(model.ranked()[0].score, 1.0);
    EXPECT_EQ(model.ranked()[0].reason, q("AGL residential plan"));
    EXPECT_EQ(model.otherResults().size(), model.results().size() - 1);
    for (const FileHit& hit : model.otherResults())
        EXPECT_NE(hit.file.id, plan);
    EXPECT_EQ(shown(model.resultList()), model.results());
    EXPECT_EQ(shown(model.rankedList()), model.ranked());
    EXPECT_EQ(shown(model.otherResultList()), model.otherResults());
    EXPECT_EQ(model.otherResultList()->property("count").toInt(), model.otherResults().size());

    // The keys step through the best matches, then the others, and stop at either end.
    const QList<FileHit> listed = model.listed();
    ASSERT_GE(listed.size(), 3);
    ASSERT_EQ(listed.first().file.id, plan);
    const int last = int(listed.size()) - 1;
    const auto idAt = [&listed](int row) { return row < 0 ? -1.0 : double(listed.at(row).file.id); };
    const auto rowOf = [&listed](const QVariant& hit) {
        for (int row = 0; hit.isValid() && row < listed.size(); ++row) {
            if (listed.at(row) == hit.value<FileHitItem>().hit())
                return row;
        }
        return -1;
    };
    const struct {
        int from, step, to;
    } steps[] = {{-1, 1, 0}, {-1, -1, last}, {0, 1, 1}, {1, -1, 0}, {0, -1, 0}, {last, 1, last}};
    for (const auto& step : steps)
        EXPECT_EQ(rowOf(model.listedHitAfter(idAt(step.from), step.step)), step.to) << step.from << " " << step.step;
    EXPECT_EQ(rowOf(model.listedHit(idAt(1))), 1);
    EXPECT_EQ(rowOf(model.listedHit(-1)), -1);
    EXPECT_EQ(rowOf(model.listedHitAtPath(listed.at(last).file.path)), last);
    EXPECT_EQ(rowOf(model.listedHitAtPath(q("/nowhere"))), -1);
    QList<FileRecord> listedFiles;
    for (const FileHit& hit : listed)
        listedFiles.append(hit.file);
    EXPECT_EQ(FileItem::records(model.listedFiles()), listedFiles);

    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(userTextOf(server.requests()[0]),
              q("Today is Wednesday, 6 March 2024 (Australia/Sydney). The person lives in Australia.\n\n"
                "Request: electricity plan"));
    const QString ranking = userTextOf(server.requests()[1]);
    EXPECT_TRUE(ranking.startsWith(q("Looking for: electricity plan\nInterpreted as: Home electricity plan\n\nCandidates:\n[")))
        << ranking.toStdString();
    EXPECT_LE(ranking.count(QLatin1Char('\n')), 4 + SearchModel::rankedCandidates);

    // The same request again sends nothing; Retry sends it again.
    model.submit();
    drain(50);
    EXPECT_EQ(server.requestCount(), 2);
    server.enqueue(text(planJSON(R"(["electricity"])", "")));
    server.enqueue(text(R"({"matches":[]})"));
    model.retry();
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestCount(), 4);
    EXPECT_TRUE(model.ranked().isEmpty());
    EXPECT_EQ(model.phase(), Phase::Done);
    EXPECT_EQ(model.rankedList()->rowCount(), 0);
    EXPECT_EQ(shown(model.otherResultList()), model.results());
}

TEST_F(SearchModelTest, EveryFailureEndsInItsOwnState)
{
    struct Case {
        const char* name;
        QList<FakeMessagesServer::Reply> replies;
        QString message;
        bool aiAnswered;
    };
    const FakeMessagesServer::Reply overloaded = FakeMessagesServer::Reply::error(529, "overloaded_error", q("Overloaded"));
    const QByteArray goodPlan = planJSON(R"(["electricity"])", "Power");
    const QList<Case> cases = {
        {"planner refusal", {text("{}", "refusal")}, ClaudeError::refusal(std::nullopt).errorDescription(), false},
        {"planner truncated", {text(R"({"keywords":[)", "max_tokens")}, ClaudeError::truncated().errorDescription(), false},
        {"planner overloaded", {overloaded, overloaded, overloaded}, {}, false},
        {"min_bytes as text", {text(QByteArray(goodPlan).replace(R"("min_bytes":0)", R"("min_bytes":"0")"))}, {}, false},
        {"ranking refusal", {text(goodPlan), text("{}", "refusal")}, ClaudeError::refusal(std::nullopt).errorDescription(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setText(QString());
        server.enqueue(c.replies);
        model.setText(q("the electricity plan"));
        ASSERT_TRUE(settle());
        const QList<FileHit> local = model.results();
        ASSERT_FALSE(local.isEmpty());
        model.submit();
        ASSERT_TRUE(settle());
        EXPECT_EQ(model.phase(), Phase::Failed);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(model.failureMessage(), c.message);
        }
        EXPECT_FALSE(model.failureMessage().isEmpty());
        EXPECT_EQ(model.aiAnswered(), c.aiAnswered);
        EXPECT_TRUE(model.ranked().isEmpty());
        if (!c.aiAnswered) {
            EXPECT_EQ(model.results(), local);
        }
        EXPECT_EQ(model.lastAIText(), q("the electricity plan"));
    }
}

TEST_F(SearchModelTest, AMissingKeyIsReportedOnlyForLongerRequests)
{
    key = std::nullopt;
    model.setText(q("electricity plan"));
    ASSERT_TRUE(settle());
    model.submit();
    drain(30);
    EXPECT_EQ(model.phase(), Phase::Done);

    model.setText(q("the  electricity   plan"));
    ASSERT_TRUE(settle());
    model.submit();
    EXPECT_EQ(model.phase(), Phase::Failed);
    EXPECT_EQ(model.failureMessage(), q("Add your Claude API key in Settings to use AI features."));
    EXPECT_FALSE(model.results().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(SearchModelTest, TheKeyRemovedAfterReturnFailsTheRunWithTheClientsText)
{
    model.setText(q("the electricity plan"));
    ASSERT_TRUE(settle());
    keyLeftFor = 1; // submit() still finds it; the request does not
    model.submit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.phase(), Phase::Failed);
    EXPECT_EQ(model.failureMessage(), ClaudeError::missingAPIKey().errorDescription());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(SearchModelTest, TypingDuringARunCancelsItSilently)
{
    FakeMessagesServer::Reply slow = text(planJSON(R"(["electricity"])", "Power"));
    slow.delayHeaders = std::chrono::milliseconds(300);
    server.enqueue(slow);
    model.setText(q("the electricity plan"));
    model.submit();
    ASSERT_TRUE(server.waitForRequests(1));
    model.setText(q("lease"));
    ASSERT_TRUE(settle());
    drain(600);
    EXPECT_EQ(model.phase(), Phase::Done);
    EXPECT_FALSE(model.aiAnswered());
    EXPECT_EQ(model.query().raw, q("lease"));
    EXPECT_EQ(model.query().summary, std::nullopt);
    EXPECT_EQ(names(model.results()), list({"lease.pdf"}));
    EXPECT_FALSE(phases.contains(q("failed")));
}

TEST_F(SearchModelTest, TheAutomaticRunWaitsForASettledRequestOfThreeWords)
{
    SearchModel::Environment environment;
    environment.now = [] { return QDateTime::currentDateTime(); };
    environment.localeName = [] { return q("en"); };
    environment.localDelay = std::chrono::milliseconds(5);
    environment.autoDelay = std::chrono::milliseconds(40);
    model.setEnvironment(environment);

    model.setText(q("electricity plan pdf")); // armed, then superseded at once
    model.setText(q("electricity\tplan bill")); // two words
    drain(150);
    model.setText(q("pdfs from last week")); // filters only
    drain(150);
    EXPECT_EQ(server.requestCount(), 0);

    server.enqueue(text(planJSON(R"(["electricity"])", "")));
    server.enqueue(text(R"({"matches":[]})"));
    model.setText(q("the electricity plan"));
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() >= 1; }));
    EXPECT_TRUE(userTextOf(server.requests()[0]).contains(q("The person lives in unknown.\n\n")));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(model.aiAnswered());
}

TEST_F(SearchModelTest, TheRegionComesFromTheLocaleAsTheUserSetIt)
{
    // A language alone names no region, even where Qt would fill one in.
    struct Case {
        const char* all;
        const char* lang;
        const char* region;
    };
    for (const Case& c : {Case{"", "de", "unknown"}, Case{"de", "en_US.UTF-8", "unknown"},
                          Case{"", "de_AT.UTF-8", "Austria"}, Case{"en_AU.UTF-8", "de_DE.UTF-8", "Australia"},
                          Case{"", "C.UTF-8", "unknown"}}) {
        SCOPED_TRACE(std::string(c.all) + " / " + c.lang);
        ScopedEnvironment all("LC_ALL", c.all);
        ScopedEnvironment messages("LC_MESSAGES", "");
        ScopedEnvironment lang("LANG", c.lang);
        SearchModel::Environment environment;
        environment.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(22, 0), QTimeZone::utc()); };
        environment.localDelay = std::chrono::milliseconds(5);
        environment.autoDelay = std::chrono::minutes(10);
        model.setEnvironment(environment);
        const int before = server.requestCount();
        server.enqueue(text(planJSON(R"(["electricity"])", "")));
        server.enqueue(text(R"({"matches":[]})"));
        model.setText(q("the electricity plan"));
        model.submit();
        ASSERT_TRUE(waitUntil([&] { return server.requestCount() > before; }));
        EXPECT_TRUE(userTextOf(server.requests()[before]).contains(q("The person lives in %1.\n\n").arg(q(c.region))))
            << qPrintable(userTextOf(server.requests()[before]));
        ASSERT_TRUE(settle());
        model.setText(QString());
        ASSERT_TRUE(settle());
    }
}

TEST_F(SearchModelTest, WhiteSpaceAloneIsNoRequest)
{
    model.setText(q("electricity"));
    ASSERT_TRUE(settle());
    ASSERT_FALSE(model.results().isEmpty());
    model.setText(q(" \t "));
    EXPECT_EQ(model.phase(), Phase::Idle);
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.query(), SearchQuery{});
    model.submit();
    drain(30);
    EXPECT_EQ(model.phase(), Phase::Idle);
    EXPECT_TRUE(model.results().isEmpty());

    const qsizetype changes = phases.size();
    model.setText(q(" \t ")); // the same text again starts nothing
    EXPECT_EQ(phases.size(), changes);
    EXPECT_EQ(SearchModel::wordCount(q("a  b   c")), 3);
    EXPECT_EQ(SearchModel::wordCount(q("a b\tc")), 2);
}

TEST_F(SearchModelTest, ALocalSearchTheIndexCannotRunIsShownAndRetried)
{
    // A passage longer than the connection returns fails the search in SQLite itself.
    const int length = store.db().setLimit(SQLITE_LIMIT_LENGTH, 10);
    QString expected;
    try {
        SearchQuery query;
        query.raw = q("electricity");
        query.keywords = {q("electricity")};
        engine.search(query, SearchModel::localLimit);
    } catch (const SQLiteError& error) {
        expected = error.errorDescription();
    }
    ASSERT_FALSE(expected.isEmpty());

    model.setText(q("electricity"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.phase(), Phase::Failed);
    EXPECT_EQ(model.failureMessage(), expected);
    EXPECT_TRUE(model.results().isEmpty());

    store.db().setLimit(SQLITE_LIMIT_LENGTH, length);
    model.retry();
    ASSERT_TRUE(settle());
    EXPECT_EQ(model.phase(), Phase::Done);
    EXPECT_FALSE(model.results().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(FilterChipTest, ChipsFollowTheReadingInOrder)
{
    SearchQuery query;
    query.keywords = {q("agl"), q("plan"), q("agl")};
    query.relatedTerms = {q("agl"), q("tariff")};
    query.filter.kinds = {FileKind::Video, FileKind::Image};
    query.filter.extensions = {q("pdf")};
    query.filter.screenshotsOnly = true;
    query.filter.dateField = DateField::Added;
    query.filter.dateFrom = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    query.dateLabel = q("Last week");
    query.filter.minSize = 5'000'000;
    query.filter.maxSize = 9'000'000;
    query.filter.sources = {q("web:example.org"), q("gmail")};
    QStringList labels;
    QStringList symbols;
    for (const FilterChip& chip : FilterChip::of(query)) {
        labels.append(chip.label);
        symbols.append(chip.symbol);
    }
    EXPECT_EQ(labels, list({"Images", "Videos", "PDF", "Screenshots", "Downloaded \u00B7 Last week", "Over 5 MB",
                            "Under 9 MB", "From Gmail", "From example.org", "\u201Cagl\u201D", "\u201Cplan\u201D",
                            "\u201Cagl\u201D"}));
    EXPECT_EQ(symbols.at(8), q("globe"));
    EXPECT_TRUE(FilterChip::of(SearchQuery{}).isEmpty());

    using K = FilterChip::Facet::Kind;
    const SearchQuery noAGL = FilterChip::removing({K::Keyword, q("agl")}, query);
    EXPECT_EQ(noAGL.keywords, QList<QString>{q("plan")});
    EXPECT_EQ(noAGL.relatedTerms, QList<QString>{q("tariff")});
    const SearchQuery noDate = FilterChip::removing({K::Date, {}}, query);
    EXPECT_EQ(noDate.filter.dateField, DateField::Added);
    EXPECT_EQ(noDate.filter.dateFrom, std::nullopt);
    EXPECT_EQ(noDate.dateLabel, std::nullopt);
    FilterChip::Facet unknown{K::Source, q("myspace")};
    EXPECT_EQ(FilterChip::removing(unknown, query), query);
}

TEST_F(SearchModelTest, RemovingAChipEditsTheReadingAndSearchesAtOnce)
{
    model.setText(q("electricity pdfs over 5 mb"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(model.results().isEmpty()); // every file is 1000 bytes
    QStringList facets;
    for (const QVariant& chip : shown(model.chipList()))
        facets.append(chip.toMap().value(q("facet")).toString());
    ASSERT_TRUE(facets.contains(q("minSize"))) << facets.join(q(",")).toStdString();
    const qsizetype before = shown(model.chipList()).size();
    for (const QVariant& chip : shown(model.chipList())) {
        if (chip.toMap().value(q("facet")) == q("minSize"))
            model.removeChip(chip.toMap());
    }
    EXPECT_EQ(model.phase(), Phase::Searching);
    EXPECT_EQ(shown(model.chipList()).size(), before - 1);
    EXPECT_EQ(model.text(), q("electricity pdfs over 5 mb"));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(model.results().isEmpty());
}

TEST_F(SearchModelTest, ALateLocalSearchNeverOverwritesClaudesCandidates)
{
    settings.setAiRerankEnabled(false);
    SearchModel::Environment environment;
    environment.now = [] { return QDateTime::currentDateTime(); };
    environment.localeName = [] { return q("en_AU"); };
    environment.localDelay = std::chrono::milliseconds(400);
    environment.autoDelay = std::chrono::minutes(10);
    model.setEnvironment(environment);

    // Claude reads "lease" into the agreement alone; the local reading finds every file with "electricity".
    server.enqueue(text(planJSON(R"(["apartment"])", "Lease")));
    model.setText(q("the electricity plan"));
    model.submit();
    ASSERT_TRUE(waitUntil([this] { return model.aiAnswered(); }));
    EXPECT_EQ(model.phase(), Phase::Done);
    EXPECT_EQ(names(model.results()).first(), q("lease.pdf"));
    const QList<FileHit> candidates = model.results();

    drain(700); // the local search has finished by now
    EXPECT_EQ(model.results(), candidates);
    EXPECT_EQ(model.phase(), Phase::Done);
    EXPECT_EQ(phases, list({"searching", "understanding", "done"}));
}

// Snippets are cut with the results for the rows a list shows first; a row
// shown later asks for its own, and it, with the few rows after it, gets it
// without the list being made again. A row never shown costs none.
TEST_F(SearchModelTest, SnippetsAreCutForTheRowsTheListShows)
{
    for (int i = 0; i < 30; ++i)
        add(q("meter-%1.pdf").arg(i), q("electricity meter reading %1 for the flat").arg(i));
    model.setText(q("electricity"));
    ASSERT_TRUE(settle());
    const QList<FileHit> first = model.results();
    ASSERT_EQ(first.size(), 44);
    const qsizetype atOnce = SearchModel::snippetsAtOnce;
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].snippet.has_value(), i < atOnce) << i;
        EXPECT_EQ(first[i].snippetSource.has_value(), i >= atOnce) << i;
    }

    QSignalSpy changed(model.resultList(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model.resultList(), &QAbstractItemModel::modelReset);
    const int row = 30;
    const auto read = [&](int at) {
        return model.resultList()->data(model.resultList()->index(at), SearchResultListModel::HitRole).value<FileHitItem>();
    };
    EXPECT_FALSE(read(row).hasSnippet()); // shown before its snippet is cut
    ASSERT_TRUE(waitUntil([&] { return model.results()[row].snippet.has_value(); }));
    const QList<FileHit> after = model.results();
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].file.id, first[i].file.id) << i;
        const bool cut = i < atOnce || (i >= row && i < row + atOnce);
        EXPECT_EQ(after[i].snippet.has_value(), cut) << i;
        if (cut) {
            EXPECT_TRUE(after[i].snippet->contains(q("⟦electricity⟧"))) << after[i].snippet->toStdString();
        }
    }
    EXPECT_TRUE(read(row).hasSnippet());
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    // Each cut once: asked again, a row already cut asks for nothing more.
    drain(100);
    EXPECT_EQ(model.results(), after);
}
