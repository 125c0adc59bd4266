/*
 * Checks how a planner's JSON answer becomes a search. SearchPlan decodes strictly from JSON and
 * publishes a schema naming every key. It parses day strings in a SearchCalendar's zone and labels
 * date ranges, while makeQuery merges a plan over a locally read SearchQuery. The helpers build a
 * Sydney calendar, Sydney midnights, a near-empty plan and a base query with every filter set, so
 * each test can see which base values a plan keeps, replaces or clears.
 */
#include "search/SearchPlan.h"

#include "support/TestText.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {
// A calendar in the Sydney zone with Australian English, whose labels read as "1 Mar 2024" in the
// date tests below.
SearchCalendar sydney()
{
    return SearchCalendar(QTimeZone("Australia/Sydney"), 2, QLocale(QLocale::English, QLocale::Australia));
}

// Midnight at the start of a Sydney day, the form every parsed day and every range bound is
// compared against.
QDateTime sydneyMidnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone("Australia/Sydney"));
}

// A plan whose only set field is date_field "any", which makeQuery treats as keeping the base's
// date field.
SearchPlan emptyPlan()
{
    SearchPlan plan;
    plan.dateField = q("any");
    return plan;
}

// The base every makeQuery call merges over: keywords, a related term, a kind, a modified-date
// week, a minimum size, a source and a folder, so a test can tell which parts a plan leaves alone.
SearchQuery localReading()
{
    SearchQuery query;
    query.raw = q("the electricity plan pdf from last week");
    query.keywords = {q("electricity"), q("plan")};
    query.relatedTerms = {q("power")};
    query.filter.kinds = {FileKind::Document};
    query.filter.dateField = DateField::Modified;
    query.filter.dateFrom = sydneyMidnight(2024, 3, 4);
    query.filter.dateTo = sydneyMidnight(2024, 3, 11);
    query.filter.minSize = 10;
    query.filter.sources = {q("gmail")};
    query.filter.folder = q("/home/ann/Documents");
    query.dateLabel = q("Last week");
    return query;
}
} // namespace

// Every key is required and typed. The whole object decodes, and each broken copy, changing one
// thing, must throw JSONDecodeError.
TEST(SearchPlanTest, DecodesEveryKeyStrictly)
{
    const QByteArray whole =
        R"({"keywords":["agl"],"related_terms":["tariff"],"kinds":["document"],"extensions":["pdf"],)"
        R"("date_field":"added","date_from":"2024-03-01","date_to":"","min_bytes":5000000,"max_bytes":0,)"
        R"("sources":["gmail"],"screenshots_only":false,"summary":"Home electricity plan"})";
    const SearchPlan plan = decodeJSON<SearchPlan>(JSONValue::parse(whole));
    EXPECT_EQ(plan.keywords, QStringList{q("agl")});
    EXPECT_EQ(plan.relatedTerms, QStringList{q("tariff")});
    EXPECT_EQ(plan.dateField, q("added"));
    EXPECT_EQ(plan.minBytes, 5000000);
    EXPECT_EQ(plan.summary, q("Home electricity plan"));

    // Each copy breaks one rule: an unknown key in place of summary, a size given as a string, a
    // fraction, a number far past any 64-bit integer, a list given as one string, and null for a
    // boolean.
    const QList<QByteArray> broken = {
        QByteArray(whole).replace(R"("summary":"Home electricity plan")", R"("extra":1)"),
        QByteArray(whole).replace(R"("min_bytes":5000000)", R"("min_bytes":"5000000")"),
        QByteArray(whole).replace(R"("min_bytes":5000000)", R"("min_bytes":1.5)"),
        QByteArray(whole).replace(R"("min_bytes":5000000)", R"("min_bytes":1e30)"),
        QByteArray(whole).replace(R"("keywords":["agl"])", R"("keywords":"agl")"),
        QByteArray(whole).replace(R"("screenshots_only":false)", R"("screenshots_only":null)"),
    };
    // The text is streamed after the expectation so a failing case names itself.
    for (const QByteArray& text : broken)
        EXPECT_THROW(decodeJSON<SearchPlan>(JSONValue::parse(text)), JSONDecodeError) << text.toStdString();
}

// The schema is matched as compact JSON text, so these checks also fix key order: required lists
// the keys in declaration order, and kinds gives items before type.
TEST(SearchPlanTest, SchemaNamesEveryKeyAndTheKnownSources)
{
    const JSONValue schema = SearchPlan::schema();
    const QByteArray text = schema.jsonData();
    EXPECT_TRUE(text.contains(R"("required":["keywords","related_terms","kinds","extensions","date_field","date_from",)"
                              R"("date_to","min_bytes","max_bytes","sources","screenshots_only","summary"])"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(R"("kinds":{"items":{"enum":["image","video","audio","document","archive","app"],)"
                              R"("type":"string"},"type":"array"})"));
    EXPECT_TRUE(text.contains(R"("min_bytes":{"type":"integer"})"));
    EXPECT_TRUE(text.contains(R"("additionalProperties":false)"));
    // The sources enum is reached by walking properties, sources, items and enum, and its length
    // must equal the count in KnownSource::all.
    const JSONValue* sources = schema.member(q("properties"))->member(q("sources"))->member(q("items"))->member(q("enum"));
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(qsizetype(sources->size()), KnownSource::all().size());
    // No bound is stated, even on the byte counts; makeQuery discards a negative size instead, as
    // the blank plan below shows.
    EXPECT_FALSE(text.contains("minimum"));
}

// parseDay accepts year-month-day only for a real calendar date and gives Sydney midnight of that
// day, otherwise nullopt.
TEST(SearchPlanTest, ParsesOnlyRealDays)
{
    const SearchCalendar calendar = sydney();
    EXPECT_EQ(SearchPlan::parseDay(q("2024-03-05"), calendar), sydneyMidnight(2024, 3, 5));
    // A leading plus sign is accepted.
    EXPECT_EQ(SearchPlan::parseDay(q("+2024-03-05"), calendar), sydneyMidnight(2024, 3, 5));
    // Empty pieces are dropped and words with them.
    EXPECT_EQ(SearchPlan::parseDay(q("2024--03-x-05"), calendar), sydneyMidnight(2024, 3, 5));
    // Each is refused: no text, the wrong separator, a word, 30 February, month 13, a missing or
    // an extra piece, a year too large to hold, month zero and a lone dash.
    for (const char* text : {"", "2024/03/05", "yesterday", "2024-02-30", "2024-13-01", "2024-03",
                             "2024-03-05-01", "99999999999999999999-01-01", "2024-00-10", "-"})
        EXPECT_EQ(SearchPlan::parseDay(q(text), calendar), std::nullopt) << text;
}

// dateLabel reads its end as exclusive. From 5 Mar to 6 Mar is the single day 5 Mar, and 1 Mar to
// 1 Apr shows its last day as 31 Mar, joined with an en dash.
TEST(SearchPlanTest, DateLabelsNameTheRange)
{
    const SearchCalendar calendar = sydney();
    // With neither end there is no label at all.
    EXPECT_EQ(SearchPlan::dateLabel(std::nullopt, std::nullopt, calendar), std::nullopt);
    EXPECT_EQ(SearchPlan::dateLabel(sydneyMidnight(2024, 3, 1), std::nullopt, calendar), q("Since 1 Mar 2024"));
    EXPECT_EQ(SearchPlan::dateLabel(std::nullopt, sydneyMidnight(2024, 4, 1), calendar), q("Before 1 Apr 2024"));
    EXPECT_EQ(SearchPlan::dateLabel(sydneyMidnight(2024, 3, 5), sydneyMidnight(2024, 3, 6), calendar), q("5 Mar 2024"));
    EXPECT_EQ(SearchPlan::dateLabel(sydneyMidnight(2024, 3, 1), sydneyMidnight(2024, 4, 1), calendar),
              q("1 Mar 2024 \u2013 31 Mar 2024"));
}

// makeQuery takes a plan's field only where it holds a usable value; otherwise the base's value
// stands. Related terms and summary are the exception: they come from the plan alone.
TEST(SearchPlanTest, ThePlanCountsOnlyWhereItCarriesSomethingUsable)
{
    const SearchCalendar calendar = sydney();
    const SearchQuery base = localReading();

    // Nothing usable: the base, with its related terms cleared and no summary.
    SearchQuery expected = base;
    // Related terms and summary are not carried over from the base, so a blank plan leaves them
    // empty.
    expected.relatedTerms.clear();
    expected.summary = std::nullopt;
    SearchPlan blank = emptyPlan();
    // Blanks, an unknown or capitalised kind, a bare dot, an impossible day, a word for a day, a
    // negative size and an unknown source are each unusable.
    blank.keywords = {q("  "), q("\t")};
    blank.kinds = {q("Image"), q("folder")};
    blank.extensions = {q(". ")};
    blank.dateFrom = q("2024-02-30");
    blank.dateTo = q("yesterday");
    blank.minBytes = -5;
    blank.sources = {q("myspace")};
    blank.summary = q("   ");
    EXPECT_EQ(SearchPlan::makeQuery(blank, base, calendar), expected);

    SearchPlan plan = emptyPlan();
    plan.keywords = {q(" AGL "), q("Plan")};
    // Related terms are trimmed, lowercased and deduplicated, and a term is dropped if it is
    // already a keyword ("agl") or is empty. Twenty more are added so the list gets cut at
    // maxRelatedTerms in first-seen order: tariff, kwh, term0 and so on.
    QStringList many = {q("Tariff"), q("tariff "), q("kwh"), q("agl"), q("")};
    for (int i = 0; i < 20; ++i)
        many.append(q("term%1").arg(i));
    plan.relatedTerms = many;
    // An empty kinds list clears the base's Document kind rather than keeping it.
    plan.kinds = {};
    plan.extensions = {q(".PDF "), q("docx")};
    plan.dateField = q("added");
    plan.dateFrom = q("2024-03-01");
    plan.dateTo = q("2024-03-31");
    plan.minBytes = 5000000;
    // A maximum of zero means no maximum at all.
    plan.maxBytes = 0;
    // Unknown sources are dropped, and the known ones replace the base's sources.
    plan.sources = {q("chatgpt"), q("nowhere")};
    plan.summary = q("  Home electricity plan\n");
    const SearchQuery planned = SearchPlan::makeQuery(plan, base, calendar);

    EXPECT_EQ(planned.raw, base.raw);
    EXPECT_EQ(planned.keywords, (QList<QString>{q("agl"), q("plan")}));
    ASSERT_EQ(planned.relatedTerms.size(), SearchPlan::maxRelatedTerms);
    EXPECT_EQ(planned.relatedTerms.mid(0, 3), (QList<QString>{q("tariff"), q("kwh"), q("term0")}));
    EXPECT_TRUE(planned.filter.kinds.isEmpty());
    EXPECT_EQ(planned.filter.extensions, (QSet<QString>{q("pdf"), q("docx")}));
    EXPECT_EQ(planned.filter.dateField, DateField::Added);
    EXPECT_EQ(planned.filter.dateFrom, sydneyMidnight(2024, 3, 1));
    // The plan's inclusive last day 2024-03-31 becomes the exclusive bound, midnight on 1 April.
    EXPECT_EQ(planned.filter.dateTo, sydneyMidnight(2024, 4, 1));
    EXPECT_EQ(planned.dateLabel, q("1 Mar 2024 \u2013 31 Mar 2024"));
    EXPECT_EQ(planned.filter.minSize, 5000000);
    EXPECT_EQ(planned.filter.maxSize, std::nullopt);
    EXPECT_EQ(planned.filter.sources, QSet<QString>{q("chatgpt")});
    // The plan has no folder key, so the base folder carries through.
    EXPECT_EQ(planned.filter.folder, base.filter.folder);
    EXPECT_EQ(planned.summary, q("Home electricity plan"));

    // Only an end: the base start goes, "any" keeps the date field.
    SearchPlan endOnly = emptyPlan();
    endOnly.dateTo = q("2024-03-31");
    const SearchQuery ended = SearchPlan::makeQuery(endOnly, base, calendar);
    EXPECT_EQ(ended.filter.dateFrom, std::nullopt);
    EXPECT_EQ(ended.filter.dateTo, sydneyMidnight(2024, 4, 1));
    // "any" keeps the base's Modified rather than resetting it.
    EXPECT_EQ(ended.filter.dateField, DateField::Modified);
    EXPECT_EQ(ended.dateLabel, q("Before 1 Apr 2024"));

    // Screenshots-only stands in for the kind: the image kind is cleared and no extension filter
    // is set.
    SearchPlan screenshots = emptyPlan();
    screenshots.kinds = {q("image")};
    screenshots.screenshotsOnly = true;
    const SearchQuery shots = SearchPlan::makeQuery(screenshots, base, calendar);
    EXPECT_TRUE(shots.filter.kinds.isEmpty());
    EXPECT_TRUE(shots.filter.extensions.isEmpty());
    EXPECT_TRUE(shots.filter.screenshotsOnly);
}
