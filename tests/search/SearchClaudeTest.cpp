/*
 * Checks the two model-backed search steps: SearchPlanner turns a typed request into a SearchPlan,
 * and SearchReranker orders index hits. Each step makes one messages request to the local server
 * that ClaudeClientFixture provides. A test queues a canned reply with replyWith, runs the step,
 * then reads back the recorded request body. It compares the system prompt, model, token limit,
 * effort, output schema and user message to exact expected text. Other cases pin the one-line form
 * of a candidate and the region names taken from locale identifiers. They also check that
 * malformed, truncated or key-less calls surface as ClaudeError values.
 */
#include "search/SearchPlanner.h"
#include "search/SearchReranker.h"

#include "claude/ClaudeClientFixture.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTimeZone>

namespace {
// The sent system prompt must equal this text character for character. The size check in the test
// also catches an accidental edit of this expected copy.
const QString plannerSystem =
QStringLiteral(R"TEXT(You turn a person's request for files on their computer into a search plan for a local full-text index. The index covers file names, folder names, and text extracted from documents, including OCR of screenshots, photos and scanned PDFs.

Fill every field:
- keywords: the 1-4 most distinctive words the file's name or text would contain, lowercase. Leave out filler like "file", "find", "my", "the".
- related_terms: up to 12 other words or short phrases that such a document typically contains: synonyms, regional wording, provider and brand names, jargon. For "home electricity plan" in Australia that would include "energy", "tariff", "kwh", "supply charge", "usage rate", "agl", "origin energy", "energyaustralia", "power bill".
- kinds: only when the person names a type of file (image, video, audio, document, archive, app); otherwise [].
- extensions: formats named or strongly implied, like ["pdf"]; otherwise [].
- date_field: "added" when they mean when it was downloaded or received, "opened", "created", or "modified"; "any" when no date is mentioned.
- date_from / date_to: inclusive YYYY-MM-DD bounds resolved against today's date, or "" when unbounded.
- min_bytes / max_bytes: sizes in bytes, 0 when not mentioned.
- sources: where it was downloaded from, using only the allowed ids; otherwise [].
- screenshots_only: true only when they ask for screenshots.
- summary: at most 8 words describing what's being looked for, like "Home electricity plan".

Don't add constraints the person didn't ask for.)TEXT");
// The reranker's system prompt is compared exactly, like the planner's, with its own size check.
const QString rerankerSystem =
QStringLiteral(R"TEXT(You rank files from someone's computer by how well each matches what they're looking for. For each candidate you see its name, type, size, dates, where it was downloaded from, its folder, and a short excerpt of its text.

Return only candidates that plausibly match, best first. relevance is 0 to 1. reason is at most 12 words and cites concrete evidence from the name or excerpt, for example "AGL residential electricity plan listing 29.7c/kWh". Prefer the document itself over files that only mention the topic in passing.)TEXT");

// A reply that satisfies the plan schema with every field present. The failure test corrupts one
// field at a time by replacing text in a copy of it.
const QByteArray planReply =
    R"({"keywords":["agl","electricity"],"related_terms":["tariff","kwh"],"kinds":["document"],"extensions":["pdf"],)"
    R"("date_field":"any","date_from":"","date_to":"","min_bytes":0,"max_bytes":0,"sources":[],)"
    R"("screenshots_only":false,"summary":"Home electricity plan"})";

// A Monday-first calendar with a German locale, in a zone far enough ahead of UTC that its date
// differs from the UTC date in the planner test.
SearchCalendar sydney()
{
    return SearchCalendar(QTimeZone("Australia/Sydney"), 2, QLocale(QLocale::German, QLocale::Germany));
}

// A candidate with every optional field set. Its snippet holds match markers and a line break, and
// both are absent from the expected candidate line.
FileHit bill()
{
    FileHit hit;
    hit.file.id = 42;
    hit.file.name = q("Bill.pdf");
    hit.file.path = q("/home/ann/Downloads/Bill.pdf");
    hit.file.ext = q("pdf");
    hit.file.kind = FileKind::Document;
    hit.file.size = 1234567;
    hit.file.modified = QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc());
    hit.file.added = QDateTime(QDate(2024, 3, 6), QTime(1, 0), QTimeZone::utc());
    hit.file.sourceID = q("gmail");
    hit.snippet = q("Your \u27E6electricity\u27E7 plan\nfrom AGL");
    return hit;
}

// A minimal hit: the name is the last path segment, the size is 532 bytes, and it has no dates,
// source, extension or text.
FileHit plain(int64_t id, const char* path, FileKind kind = FileKind::Other)
{
    FileHit hit;
    hit.file.id = id;
    hit.file.path = q(path);
    hit.file.name = hit.file.path.section(QLatin1Char('/'), -1);
    hit.file.kind = kind;
    hit.file.size = 532;
    return hit;
}

JSONValue bodyOf(const FakeMessagesServer::Request& request)
{
    return JSONValue::parse(request.body);
}
} // namespace

class SearchClaudeTest : public ClaudeClientFixture {
protected:
    // Each request consumes one queued reply. The stop reason lets a test make a reply look cut
    // off by the token limit.
    void replyWith(const QByteArray& text, const char* stopReason = "end_turn")
    {
        server.enqueue(FakeMessagesServer::Reply::json(200, FakeMessagesServer::textMessage(QString::fromUtf8(text), q(stopReason))));
    }
};

TEST_F(SearchClaudeTest, ThePlannerSendsTheRequestWithTodayTheZoneAndTheRegion)
{
    replyWith(planReply);
    // 22:00 UTC on 5 March is 09:00 on 6 March in Sydney, which is then on UTC+11. The prompt must
    // therefore name 6 March: the date comes from the calendar's zone, not from UTC.
    const QDateTime now(QDate(2024, 3, 5), QTime(22, 0), QTimeZone::utc()); // Wednesday morning in Sydney
    const QString request = q("my \"home\" electricity\nplan");
    // The region in the prompt comes from the locale identifier de_DE.UTF-8, not from the
    // calendar's locale.
    const SearchPlan plan = SearchPlanner::plan(request, now, sydney(), q("de_DE.UTF-8"), client(), q("claude-haiku-5-5"));
    EXPECT_EQ(plan.keywords, list({"agl", "electricity"}));
    EXPECT_EQ(plan.summary, q("Home electricity plan"));

    ASSERT_EQ(server.requestCount(), 1);
    const JSONValue body = bodyOf(server.requests().first());
    EXPECT_EQ(body.stringMember(q("system")), plannerSystem);
    EXPECT_EQ(plannerSystem.size(), 1517);
    EXPECT_EQ(body.stringMember(q("model")), q("claude-haiku-5-5"));
    EXPECT_EQ(body.numberMember(q("max_tokens")), 4000);
    // No streaming, tools or thinking are requested: the reply is a single message shaped by the
    // output schema.
    EXPECT_EQ(body.member(q("stream")), nullptr);
    EXPECT_EQ(body.member(q("tools")), nullptr);
    EXPECT_EQ(body.member(q("thinking")), nullptr);
    const JSONValue* output = body.member(q("output_config"));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->stringMember(q("effort")), q("low"));
    EXPECT_EQ(*output->member(q("format"))->member(q("schema")), SearchPlan::schema());
    // The weekday and month are written in English even though the calendar's locale is German.
    const JSONValue expectedMessages = JSONValue::array({ClaudeClient::userMessage(
        q("Today is Wednesday, 6 March 2024 (Australia/Sydney). The person lives in Germany.\n\n"
          "Request: my \"home\" electricity\nplan"))});
    EXPECT_EQ(*body.member(q("messages")), expectedMessages) << body.jsonData().toStdString();
}

TEST_F(SearchClaudeTest, RegionTextComesFromTheLocaleIdentifier)
{
    // Underscores and hyphens both work as separators, and an encoding suffix is ignored. A script
    // subtag is skipped (zh_Hant_TW gives Taiwan). No region, C or an empty string give "unknown".
    // An unknown code such as ZZ is returned as is, and a numeric area such as 419 is named.
    const QList<std::pair<const char*, const char*>> cases = {
        {"en_US", "United States"}, {"de_CH.UTF-8", "Switzerland"}, {"en-AU", "Australia"},
        {"zh_Hant_TW", "Taiwan"},   {"en", "unknown"},               {"C", "unknown"},
        {"", "unknown"},            {"en_ZZ", "ZZ"},                 {"es_419", "Latin America"},
    };
    for (const auto& [identifier, region] : cases)
        EXPECT_EQ(SearchPlanner::regionText(q(identifier)), q(region)) << identifier;
}

TEST_F(SearchClaudeTest, PlannerFailuresReachTheCallerUnchanged)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each call sends one request and consumes one queued reply, apart from the key-less call at
    // the end.
    auto plan = [&] { SearchPlanner::plan(q("x"), now, sydney(), q("en_AU"), client(), q("m")); };
    // A size given as a string breaks the schema. Only the error kind is compared, because the
    // message text varies.
    replyWith(QByteArray(planReply).replace(R"("min_bytes":0)", R"("min_bytes":"0")"));
    EXPECT_EQ(claudeErrorOf(plan).kind(), ClaudeError::invalidResponse(q("")).kind());
    replyWith(QByteArray(planReply).replace(R"("summary":"Home electricity plan")", R"("summery":"")"));
    EXPECT_EQ(claudeErrorOf(plan).kind(), ClaudeError::invalidResponse(q("")).kind());
    // Cut-off JSON with stop reason max_tokens is reported as truncated, not as an invalid
    // response.
    replyWith(R"({"keywords":[)", "max_tokens");
    EXPECT_EQ(claudeErrorOf(plan), ClaudeError::truncated());
    // Without a key the planner fails before sending anything, so the request count stays at
    // three.
    key = std::nullopt;
    EXPECT_EQ(claudeErrorOf(plan), ClaudeError::missingAPIKey());
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(SearchClaudeTest, CandidateLinesCarryWhatClaudeNeedsToJudge)
{
    // The fields are separated by bars: id, name, kind with extension, size, dates, source, folder
    // with the home prefix shortened to ~, and excerpt. The markers are dropped from the excerpt
    // and its line break becomes a space.
    EXPECT_EQ(SearchReranker::candidateLine(bill(), q("/home/ann")),
              q("[42] Bill.pdf | Document .pdf | 1.2 MB | modified 2024-03-05 | added 2024-03-06 | from Gmail | "
                "~/Downloads | excerpt: \"Your electricity plan from AGL\""));
    // This folder only begins with the same characters as the home path, so it must stay in full.
    // The Other kind reads as File, and an empty extension adds nothing. The "web:" source prefix
    // is dropped, and a snippet holding only markers gives no excerpt at all.
    FileHit web = plain(7, "/home/annabel/notes", FileKind::Other);
    web.file.sourceID = q("web:example.org");
    web.snippet = q("\u27E6\u27E7");
    EXPECT_EQ(SearchReranker::candidateLine(web, q("/home/ann")),
              q("[7] notes | File | 532 bytes | from example.org | /home/annabel"));
    // Without a snippet, the stored text excerpt is used and cut to 280 characters. A home path
    // with a trailing slash still shortens to ~.
    FileHit stored = plain(8, "/home/ann/a.txt", FileKind::Document);
    stored.file.textExcerpt = QString(300, QLatin1Char('x'));
    EXPECT_EQ(SearchReranker::candidateLine(stored, q("/home/ann/")),
              q("[8] a.txt | Document | 532 bytes | ~ | excerpt: \"") + QString(280, QLatin1Char('x')) + q("\""));
    // Sizes read as they do on every screen.
    for (const auto& [bytes, text] : {std::pair<int64_t, const char*>{0, "0 bytes"}, {1, "1 byte"},
                                      {4000, "4 KB"}, {1'234'567, "1.2 MB"}, {3'210'000'000, "3.21 GB"}}) {
        FileHit sized = plain(9, "/home/ann/b.txt", FileKind::Document);
        sized.file.size = bytes;
        EXPECT_EQ(SearchReranker::candidateLine(sized, q("/home/ann")), q("[9] b.txt | Document | %1 | ~").arg(q(text)));
    }
    // A cut never splits a character.
    stored.file.textExcerpt = QString(279, QLatin1Char('x')) + q("e\u0301\u0301tail");
    EXPECT_TRUE(SearchReranker::candidateLine(stored, q("/home/ann")).endsWith(q("xe\u0301\u0301\"")));
}

TEST_F(SearchClaudeTest, TheRerankerSendsTheCandidatesAndKeepsOnlyOfferedIDs)
{
    // Id 9 was not offered and must be dropped. Id 42 appears twice and both entries are kept.
    // Relevance 0.8, 0.1, 0.7 stays in reply order, with no re-sorting.
    replyWith(R"({"matches":[{"id":9,"relevance":0.9,"reason":"not offered"},{"id":42,"relevance":0.8,"reason":"AGL plan"},)"
              R"({"id":7,"relevance":0.1,"reason":"r"},{"id":42,"relevance":0.7,"reason":"again"}]})");
    const ClaudeClient claude = client();
    const SearchReranker reranker(claude, q("claude-haiku-5-5"));
    const QList<FileHit> candidates = {bill(), plain(7, "/tmp/x")};
    // Without an interpretation, the user text has no "Interpreted as" line.
    const QList<RankedMatch> matches = reranker.rerank(q("electricity plan"), std::nullopt, candidates);
    EXPECT_EQ(matches, (QList<RankedMatch>{{42, 0.8, q("AGL plan")}, {7, 0.1, q("r")}, {42, 0.7, q("again")}}));

    const JSONValue body = bodyOf(server.requests().first());
    EXPECT_EQ(body.stringMember(q("system")), rerankerSystem);
    EXPECT_EQ(rerankerSystem.size(), 524);
    EXPECT_EQ(body.numberMember(q("max_tokens")), 4000);
    EXPECT_EQ(body.member(q("output_config"))->stringMember(q("effort")), q("low"));
    // The schema is compared as serialized text, so any change to a key, type or required list
    // fails this check.
    EXPECT_EQ(body.member(q("output_config"))->member(q("format"))->member(q("schema"))->jsonData(),
              QByteArray(R"({"additionalProperties":false,"properties":{"matches":{"items":{"additionalProperties":false,)"
                         R"("properties":{"id":{"type":"integer"},"reason":{"type":"string"},"relevance":{"type":"number"}},)"
                         R"("required":["id","relevance","reason"],"type":"object"},"type":"array"}},"required":["matches"],)"
                         R"("type":"object"})"));
    // The candidates are formatted against the real home directory, exactly as the reranker does
    // when it sends them.
    const QString user = q("Looking for: electricity plan\n\nCandidates:\n") +
                         SearchReranker::candidateLine(candidates[0], QDir::homePath()) + q("\n") +
                         SearchReranker::candidateLine(candidates[1], QDir::homePath());
    EXPECT_EQ(*body.member(q("messages")), JSONValue::array({ClaudeClient::userMessage(user)}));

    // With an interpretation, a second header line follows the request. An empty candidate list
    // still yields the header.
    EXPECT_TRUE(SearchReranker::userText(q("a"), q("Bills"), {}, q("/h")).startsWith(q("Looking for: a\nInterpreted as: Bills\n\nCandidates:\n")));
    // No candidates means no request: the count below stays at the single request of this test.
    EXPECT_TRUE(reranker.rerank(q("x"), std::nullopt, {}).isEmpty());
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(SearchClaudeTest, RankingRepliesThatBreakTheSchemaFail)
{
    const ClaudeClient claude = client();
    const SearchReranker reranker(claude, q("m"));
    // In order, the replies have a string id, a fractional id, a missing relevance, the wrong
    // top-level name, and text that is not JSON. The same reranker is reused, and each loop queues
    // its own reply.
    for (const char* reply : {R"({"matches":[{"id":"42","relevance":0.5,"reason":"r"}]})",
                              R"({"matches":[{"id":42.5,"relevance":0.5,"reason":"r"}]})",
                              R"({"matches":[{"id":42,"reason":"r"}]})", R"({"match":[]})", R"(not json)"}) {
        replyWith(reply);
        EXPECT_EQ(claudeErrorOf([&] { reranker.rerank(q("x"), std::nullopt, {bill()}); }).kind(),
                  ClaudeError::invalidResponse(q("")).kind())
            << reply;
    }
}
