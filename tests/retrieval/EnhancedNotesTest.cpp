/*
 * Checks the EnhancedNotes record: its Markdown with a date line in a given locale and zone, the
 * Markdown line of one action item, its one-line camel-case JSON and the strict reading of it, the
 * snake-case reply read through decodeJSON, and equality and hashing over nested fields. The
 * helpers fix one instant and a US English locale so the expected Markdown stays constant. They
 * also build one record with every field set, and turn a JSONDecodeError into its description so
 * that a table of stored documents can be checked only by whether a record came back.
 */
#include "retrieval/EnhancedNotes.h"
#include "claude/JSONReader.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
// Thursday 5 June 2025, 15:30 UTC.
const QDateTime kDate = QDateTime(QDate(2025, 6, 5), QTime(15, 30), Qt::UTC);
// Every expected date line is written in this locale; the last check of the first test shows a "C"
// locale gives the same text.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

QString markdown(const EnhancedNotes& notes)
{
    // Renders in UTC, so kDate comes out as "Thursday, June 5, 2025 at 3:30 PM" in every
    // expectation built from this helper.
    return notes.markdown(kDate, kEnglish, QTimeZone::utc());
}

EnhancedNotes full()
{
    // One record that reaches every part of the output: bullets of both origins, a section with no
    // bullets between two that have some, a decision, and action items with and without owner and
    // due.
    EnhancedNotes notes;
    notes.title = QStringLiteral("Q3 planning");
    notes.summary = QStringLiteral("We agreed the roadmap.");
    notes.sections = {{QStringLiteral("Roadmap"), {{"Ship search", "user"}, {"Then meetings", "ai"}}},
                      {QStringLiteral("Empty"), {}},
                      {QStringLiteral("Hiring"), {{"Two engineers", "ai"}}}};
    notes.decisions = {QStringLiteral("Launch in May")};
    // The owner " Ana " is trimmed in the output, while "Book room" has neither owner nor due and
    // renders as a bare "- [ ] Book room".
    notes.actionItems = {{"Send deck", " Ana ", "Friday"}, {"Book room", "", ""}};
    return notes;
}

std::variant<EnhancedNotes, QString> readStored(const QByteArray& json)
{
    // Yields the decoded record, or the error's description when fromJSONData throws
    // JSONDecodeError; callers look only at which alternative is held.
    try {
        return EnhancedNotes::fromJSONData(json);
    } catch (const JSONDecodeError& error) {
        return error.description();
    }
}
} // namespace

TEST(EnhancedNotes, DateLineInTheGivenLocaleAndZone)
{
    EnhancedNotes notes;
    notes.title = QStringLiteral("Sync");
    // With only a title, the output is the heading, a blank line and the date in underscores, and
    // nothing follows the date.
    EXPECT_EQ(markdown(notes), q("# Sync\n\n_Thursday, June 5, 2025 at 3:30 PM_\n"));
    // The same instant in Tokyo is already Friday.
    EXPECT_EQ(notes.markdown(kDate, kEnglish, QTimeZone("Asia/Tokyo")),
              q("# Sync\n\n_Friday, June 6, 2025 at 12:30 AM_\n"));
    // A "C" process writes dates as US English does.
    EXPECT_EQ(notes.markdown(kDate, QLocale::c(), QTimeZone::utc()), markdown(notes));
}

TEST(EnhancedNotes, MarkdownTable)
{
    const QString date = q("_Thursday, June 5, 2025 at 3:30 PM_");
    // Starts every case from a record titled "T" and lets the lambda change just the field under
    // test.
    const auto notesWith = [](auto change) {
        EnhancedNotes notes;
        notes.title = QStringLiteral("T");
        change(notes);
        return notes;
    };
    const struct {
        const char* name;
        EnhancedNotes notes;
        QString markdown;
    } cases[] = {
        {"empty title keeps its space", notesWith([](EnhancedNotes& n) { n.title.clear(); }),
         "# \n\n" + date + "\n"},
        {"summary", notesWith([](EnhancedNotes& n) { n.summary = "Short."; }),
         "# T\n\n" + date + "\n\nShort.\n"},
        {"blank summary is kept but the end is trimmed",
         notesWith([](EnhancedNotes& n) { n.summary = "  "; }), "# T\n\n" + date + "\n"},
        {"section without bullets is left out", notesWith([](EnhancedNotes& n) {
             // A section whose bullet list is empty gets no heading at all, so the output equals
             // the title-only case.
             n.sections = {{"Nothing", {}}};
         }),
         "# T\n\n" + date + "\n"},
        {"one bullet, origin not shown", notesWith([](EnhancedNotes& n) {
             n.sections = {{"Topic", {{"Point", "user"}}}};
         }),
         "# T\n\n" + date + "\n\n## Topic\n- Point\n"},
        {"text copied as it is", notesWith([](EnhancedNotes& n) {
             // Markdown signs and a line break in the title pass through unescaped.
             n.title = "*Bold*\nline";
             // The leading spaces of a decision stay after "- ", but its trailing spaces vanish
             // because the end of the whole output is trimmed before the final newline.
             n.decisions = {"  spaced  "};
         }),
         "# *Bold*\nline\n\n" + date + "\n\n## Decisions\n-   spaced\n"},
        {"everything", full(),
         "# Q3 planning\n\n" + date +
             "\n\nWe agreed the roadmap.\n\n## Roadmap\n- Ship search\n- Then meetings\n\n## Hiring\n- Two "
             "engineers\n\n"
             "## Decisions\n- Launch in May\n\n## Action items\n- [ ] Send deck \u2014 Ana (due Friday)\n- [ "
             "] Book room\n"},
    };
    // Each case's name is printed when its comparison fails.
    for (const auto& c : cases)
        EXPECT_EQ(markdown(c.notes), c.markdown) << c.name;
}

TEST(EnhancedNotes, ActionItemLines)
{
    // Owner and due are trimmed of spaces and tabs and left out when nothing is left. The owner
    // follows " — ", the due follows " (due " and a closing parenthesis. The task is copied
    // untouched, so " padded task " with owner "Bo" gives "- [ ]  padded task  — Bo".
    const struct {
        const char* task;
        const char* owner;
        const char* due;
        const char* line;
    } cases[] = {
        {"Send deck", " Ana ", "Friday", "- [ ] Send deck — Ana (due Friday)"},
        {"Send deck", "   ", "", "- [ ] Send deck"},
        {"Send deck", "", "\tnext week ", "- [ ] Send deck (due next week)"},
        {" padded task ", "Bo", "", "- [ ]  padded task  — Bo"},
        {"Call", "Ana\n", "", "- [ ] Call — Ana\n"}, // line breaks are not trimmed
        {"", "", "", "- [ ] "},
    };
    for (const auto& c : cases)
        EXPECT_EQ((EnhancedNotes::ActionItem{q(c.task), q(c.owner), q(c.due)}.markdownLine()), q(c.line))
            << c.line;
}

TEST(EnhancedNotes, StoredJSONRoundTrips)
{
    const EnhancedNotes notes = full();
    // jsonData must be a single compact line that uses the field name actionItems.
    const QByteArray json = notes.jsonData();
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_TRUE(json.contains("\"actionItems\":[")) << json.constData();
    // Reading the stored form back must give a record equal to the one written.
    EXPECT_EQ(EnhancedNotes::fromJSONData(json), notes);

    const EnhancedNotes empty;
    // Keys come out in alphabetical order, and an empty record still writes all five with empty
    // values.
    EXPECT_EQ(empty.jsonData(), R"({"actionItems":[],"decisions":[],"sections":[],"summary":"","title":""})");
    EXPECT_EQ(EnhancedNotes::fromJSONData(empty.jsonData()), empty);
}

TEST(EnhancedNotes, StoredJSONIsStrictAboutWhatIsThere)
{
    // Stored JSON must hold all five keys with the right types, down to each bullet's origin and
    // each item's due. Null stands in for nothing, and the snake-case key action_items is rejected
    // here. Extra keys are ignored, and anything that is not a JSON object fails.
    const struct {
        const char* name;
        const char* json;
        bool reads;
    } cases[] = {
        {"complete", R"({"title":"T","summary":"","sections":[],"decisions":[],"actionItems":[]})", true},
        {"extra key",
         R"({"title":"T","summary":"","sections":[],"decisions":[],"actionItems":[],"version":3})", true},
        {"no decisions", R"({"title":"T","summary":"","sections":[],"actionItems":[]})", false},
        {"no summary", R"({"title":"T","sections":[],"decisions":[],"actionItems":[]})", false},
        {"null summary", R"({"title":"T","summary":null,"sections":[],"decisions":[],"actionItems":[]})",
         false},
        {"number title", R"({"title":1,"summary":"","sections":[],"decisions":[],"actionItems":[]})", false},
        {"Claude's key", R"({"title":"T","summary":"","sections":[],"decisions":[],"action_items":[]})",
         false},
        {"bullet without origin",
         R"({"title":"T","summary":"","sections":[{"heading":"H","bullets":[{"text":"x"}]}],"decisions":[],"actionItems":[]})",
         false},
        {"null decision", R"({"title":"T","summary":"","sections":[],"decisions":[null],"actionItems":[]})",
         false},
        {"item without due",
         R"({"title":"T","summary":"","sections":[],"decisions":[],"actionItems":[{"task":"x","owner":""}]})",
         false},
        {"an array", R"([])", false},
        {"not JSON", R"({"title":)", false},
        {"empty", "", false},
    };
    // A case passes when reading succeeds exactly where `reads` says it should.
    for (const auto& c : cases)
        EXPECT_EQ(std::holds_alternative<EnhancedNotes>(readStored(c.json)), c.reads) << c.name;
}

TEST(EnhancedNotes, UnknownOriginIsKept)
{
    // Origin is read as any string; it is not limited to "user" or "ai".
    const auto result = readStored(
        R"({"title":"T","summary":"","sections":[{"heading":"H","bullets":[{"text":"x","origin":"robot"}]}],"decisions":[],"actionItems":[]})");
    ASSERT_TRUE(std::holds_alternative<EnhancedNotes>(result));
    EXPECT_EQ(std::get<EnhancedNotes>(result).sections.first().bullets.first().origin, "robot");
}

TEST(EnhancedNotes, ClaudesSnakeCaseReplyReadsIntoTheSameRecord)
{
    // A reply in Claude's form uses action_items; decodeJSON on a parsed value accepts it and
    // fills the same fields.
    const JSONValue reply = JSONValue::parse(QByteArray(
        R"({"title":"Sync","summary":"S","sections":[{"heading":"H","bullets":[{"text":"b","origin":"ai"}]}],)"
        R"("decisions":["d"],"action_items":[{"task":"t","owner":"o","due":"Friday"}]})"));
    const EnhancedNotes notes = decodeJSON<EnhancedNotes>(reply);
    EXPECT_EQ(notes.actionItems, (QList<EnhancedNotes::ActionItem>{{"t", "o", "Friday"}}));
    EXPECT_EQ(notes.sections.first().bullets.first(), (EnhancedNotes::Bullet{"b", "ai"}));
    // What is stored always uses the field names.
    EXPECT_TRUE(notes.jsonData().contains("\"actionItems\""));
    EXPECT_EQ(EnhancedNotes::fromJSONData(notes.jsonData()), notes);
    // A reply still missing a list fails as a whole.
    EXPECT_THROW(decodeJSON<EnhancedNotes>(JSONValue::parse(QByteArray(R"({"title":"T","summary":""})"))),
                 JSONDecodeError);
}

TEST(EnhancedNotes, EqualityAndHashCoverNestedFields)
{
    const EnhancedNotes a = full();
    EnhancedNotes b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    // A change three levels down, in one bullet's origin, must make the records unequal; the set
    // below keeps a and b and drops the repeated a.
    b.sections[0].bullets[0].origin = QStringLiteral("ai");
    EXPECT_NE(a, b);
    EXPECT_EQ(QSet<EnhancedNotes>({a, b, a}).size(), 2);
}
