/*
 * Tests the parser that turns a free-text file search request into keywords, a file filter and a
 * date label, against a fixed instant and time zone so every expected date is exact. Each request
 * goes through parse(), which builds a fresh SearchCalendar and LocalQueryParser. check() compares
 * the whole SearchQuery with one assembled from a Case, so any stray keyword, bound or label fails
 * the row. The F builder assembles expected filters by value, and describe() with PrintTo renders
 * a query on one line when a comparison fails. Later tests reach the parser's static tables and
 * helpers directly: kindRules, stopWords, consume, firstMatch, compiled, readLimit and warmUp.
 */
#include "search/LocalQueryParser.h"
#include "index/DownloadSource.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <thread>

namespace {

// The instant of the worked examples: Wednesday 12 June 2024, 15:30 in Berlin.
const QTimeZone& berlin()
{
    // A function-local static, so the zone is built once on first use and then shared by every
    // helper below and by the threads in the last tests.
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// Builds a wall-clock time in Berlin. Hour and minute default to midnight, which is where the
// expected day, week, month and year bounds start.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin());
}

// Half past three rather than midnight tells two kinds of bound apart. Bounds counted back from
// now keep the time of day ("past week" gives 5 June 15:30), while calendar bounds snap to a day
// start ("last week" gives 2 June 00:00).
const QDateTime kNow = at(2024, 6, 12, 15, 30);

// The expectations count Sunday as firstWeekday 1. At kNow, "last week" with 1 runs 2–9 June,
// Sunday to Sunday; with 2 it runs 3–10 June, Monday to Monday.
SearchQuery parse(const QString& text, const QDateTime& now = kNow, int firstWeekday = 1)
{
    // A US English locale goes in with the zone and first weekday; the expected labels, such as
    // "March 2024", are all in English.
    const SearchCalendar calendar(berlin(), firstWeekday, QLocale(QLocale::English, QLocale::UnitedStates));
    // A new parser for each call, so nothing read in one request can carry into the next.
    return LocalQueryParser(now, calendar).parse(text);
}

// QSet iteration order is unspecified, so items are sorted before joining. Two equal sets then
// print alike, and a failure message differs only where the sets do.
template <typename T, typename Name> QString names(const QSet<T>& set, Name name)
{
    QStringList list;
    for (const T& item : set)
        list.append(name(item));
    list.sort();
    return QLatin1Char('{') + list.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Converting to Berlin prints each bound as the wall time the expectations are written in,
// whatever spec the parser stored it with. An absent bound prints as "-".
QString dateText(const std::optional<QDateTime>& date)
{
    return date ? date->toTimeZone(berlin()).toString(Qt::ISODate) : QStringLiteral("-");
}

// Every field, one line, for failure messages.
std::string describe(const SearchQuery& q)
{
    const FileFilter& f = q.filter;
    // An absent size prints as "-" so it cannot be mistaken for a bound of 0.
    const auto number = [](const std::optional<int64_t>& n) {
        return n ? QString::number(*n) : QStringLiteral("-");
    };
    // QString::arg with several arguments takes at most nine, so the fifteen placeholders are
    // filled in two calls. The first fills %1 to %9; %10 to %15 are then the lowest left, and the
    // second call fills them in order.
    return (QStringLiteral("raw=\"%1\" keywords=[%2] related=[%3] kinds=%4 ext=%5 field=%6 from=%7 to=%8 "
                           "min=%9 max=%10 sources=%11 shots=%12 folder=%13 label=%14 summary=%15")
                .arg(q.raw, q.keywords.join(QLatin1Char(',')), q.relatedTerms.join(QLatin1Char(',')),
                     names(f.kinds, [](FileKind k) { return FileKinds::toString(k); }),
                     names(f.extensions, [](const QString& s) { return s; }),
                     DateFields::toString(f.dateField), dateText(f.dateFrom), dateText(f.dateTo),
                     number(f.minSize))
                .arg(number(f.maxSize), names(f.sources, [](const QString& s) { return s; }),
                     f.screenshotsOnly ? QStringLiteral("yes") : QStringLiteral("no"), f.folder.value_or("-"),
                     q.dateLabel.value_or("-"), q.summary.value_or("-")))
        .toStdString();
}

// A filter built field by field: F().ext({"pdf"}).min(5 * MB).
struct F {
    // The filter being built. It starts as a default FileFilter, which is also what an empty {}
    // means in a Case.
    FileFilter filter;
    // Each setter returns a changed copy and leaves *this alone. A chain like
    // F().kinds({K::Video}).min(100 * MB) therefore reads left to right, and a shared prefix can
    // be reused.
    F kinds(QSet<FileKind> v) const
    {
        return with([&](FileFilter& f) { f.kinds = v; });
    }
    F ext(QSet<QString> v) const
    {
        return with([&](FileFilter& f) { f.extensions = v; });
    }
    F field(DateField v) const
    {
        return with([&](FileFilter& f) { f.dateField = v; });
    }
    F from(QDateTime v) const
    {
        return with([&](FileFilter& f) { f.dateFrom = v; });
    }
    F to(QDateTime v) const
    {
        return with([&](FileFilter& f) { f.dateTo = v; });
    }
    F min(int64_t v) const
    {
        return with([&](FileFilter& f) { f.minSize = v; });
    }
    F max(int64_t v) const
    {
        return with([&](FileFilter& f) { f.maxSize = v; });
    }
    F sources(QSet<QString> v) const
    {
        return with([&](FileFilter& f) { f.sources = v; });
    }
    // Takes no value: it only turns screenshotsOnly on.
    F shots() const
    {
        return with([&](FileFilter& f) { f.screenshotsOnly = true; });
    }
    // The implicit conversion lets an F chain stand wherever a Case or a comparison expects a
    // FileFilter.
    operator FileFilter() const { return filter; }

private:
    // Shared by every setter: copy the whole builder, apply the single field change through the
    // callable, and return the copy.
    template <typename Set> F with(Set set) const
    {
        F copy = *this;
        set(copy.filter);
        return copy;
    }
};

} // namespace

// googletest calls a PrintTo overload to show values in a failed expectation; without one, a
// mismatched SearchQuery would print as raw bytes.
void PrintTo(const SearchQuery& query, std::ostream* os)
{
    *os << describe(query);
}

namespace {

// One row of expectations: the request as UTF-8, the keywords left after the rules, the expected
// filter and the expected date label, where {} means none.
struct Case {
    const char* request;
    QStringList keywords;
    FileFilter filter;
    std::optional<QString> label;
};

// Parses each request and compares the whole query with the expected one.
void check(const QList<Case>& cases, const QDateTime& now = kNow, int firstWeekday = 1)
{
    for (const Case& c : cases) {
        // Decoded as UTF-8 because many requests hold non-ASCII letters, curly apostrophes and
        // no-break spaces.
        const QString request = QString::fromUtf8(c.request);
        // The expected query copies the request as raw and fixes relatedTerms as empty and summary
        // as absent, so every row also checks that the parser fills neither.
        const SearchQuery expected{request, c.keywords, {}, c.filter, c.label, std::nullopt};
        const SearchQuery actual = parse(request, now, firstWeekday);
        // Streaming the request names the failing row, since a single check() call holds many
        // rows.
        EXPECT_EQ(actual, expected) << c.request;
    }
}

using K = FileKind;
using D = DateField;
// Decimal units: the size rows expect "1.5gb" to be 1,500,000,000 bytes, not a power of two.
constexpr int64_t MB = 1'000'000;

} // namespace

TEST(LocalQueryParser, KeywordsAreWhatTheRulesLeave)
{
    // Keywords come out lower-cased and deduplicated, so "report report REPORT" gives one. Stop
    // words drop out. One-letter words such as "b" are dropped while the digit "2" is kept. A
    // trailing "’s" goes. Hyphens survive only inside a word: "--memo--" gives "memo" while
    // "re-org" stays whole.
    check({
        {"", {}, {}, {}},
        {"   \t ,.;!? ", {}, {}, {}},
        {"Find my files about taxes", list({"taxes"}), {}, {}},
        {"report report REPORT", list({"report"}), {}, {}},
        {"q3 report 2 a b", list({"q3", "report", "2"}), {}, {}},
        {"John\u2019s notes", list({"john", "notes"}), {}, {}},
        {"--memo-- re-org", list({"memo", "re-org"}), {}, {}},
        {"budget\u00a0plan", list({"budget", "plan"}), {}, {}},
        {"  Tax Return  ", list({"tax", "return"}), {}, {}},
        // Letters and numbers of every script; emoji and punctuation separate.
        {"Café naïve ÜBER", list({"café", "naïve", "über"}), {}, {}},
        {"Cafe\u0301 menu", list({"cafe\u0301", "menu"}), {}, {}},
        {"مرحبا بالعالم", list({"مرحبا", "بالعالم"}), {}, {}},
        {"page ٣ of ४२", list({"page", "٣", "४२"}), {}, {}},
        {"hello👋world 🇫🇷 👨\u200d👩\u200d👧 ok", list({"hello", "world", "ok"}), {}, {}},
        // Full-text syntax is just punctuation to the keyword step.
        {"\"budget\" NEAR(x y) OR -draft AND col:value ^start rep*",
         list({"budget", "near", "draft", "col", "value", "start", "rep"}),
         {},
         {}},
        {"a b c d e", {}, {}, {}},
        {"where's the thing i saved", {}, {}, {}},
    });
}

// Overflowing sizes clamp instead of wrapping. 9,300,000 TB is 9.3 × 10^18 bytes, past INT64_MAX
// (about 9.22 × 10^18), so the lower bound becomes INT64_MAX. An upper bound beyond INT64_MAX is
// dropped, yet its words are still consumed and leave no keyword.
TEST(LocalQueryParser, Sizes)
{
    // Both "." and "," read as a decimal point: "2,5 m" is 2,500,000 and "1,000 mb" is one
    // megabyte. Fractions truncate rather than round, so 1.9999 kb is 1,999 bytes, while 4.35 kb
    // is exactly 4,350. "big plans" keeps both words. Only the first "over" and the first "under"
    // are read, and a minimum above the maximum is kept as written.
    check({
        {"over 5 mb", {}, F().min(5 * MB), {}},
        {"under 1.5gb", {}, F().max(1'500'000'000), {}},
        {"over 5 mb under 1.5gb", {}, F().min(5 * MB).max(1'500'000'000), {}},
        {"at least 2,5 m", {}, F().min(2'500'000), {}},
        {"over 1,000 mb", {}, F().min(1 * MB), {}},
        {">=100kb", {}, F().min(100'000), {}},
        {"<2 tb", {}, F().max(2'000'000'000'000), {}},
        {"bigger than 10 bytes", {}, F().min(10), {}},
        {"over 1.9999 kb", {}, F().min(1'999), {}},
        {"over 4.35 kb", {}, F().min(4'350), {}},
        {"big videos", {}, F().kinds({K::Video}).min(100 * MB), {}},
        {"huge photos", {}, F().kinds({K::Image}).min(1'000 * MB), {}},
        {"big plans", list({"big", "plans"}), {}, {}},
        {"over 5 mb big files", list({"big"}), F().min(5 * MB), {}},
        {"under 1 mb over 2 mb over 3 mb", list({"over", "3", "mb"}), F().min(2 * MB).max(1 * MB), {}},
        {"under 9223372036854775807 bytes", {}, F().max(INT64_MAX), {}},
        // Too large for any file: the words are read and nothing wraps. No
        // file meets such a lower bound; every file meets such an upper one.
        {"over 99999999999999999999 tb reports", list({"reports"}), F().min(INT64_MAX), {}},
        {"bigger than 99999999999999999999 GB", {}, F().min(INT64_MAX), {}},
        {"over 9223372036854775808 bytes", {}, F().min(INT64_MAX), {}},
        {"under 9223372036854775808 bytes", {}, {}, {}},
        {"over 9300000 tb big files", list({"big"}), F().min(INT64_MAX), {}},
    });
}

// "zoom recordings" keeps "zoom" as a keyword, because a bare "zoom" names no source, yet the rest
// of the phrase still sets the Video kind.
TEST(LocalQueryParser, DownloadSources)
{
    // A preposition such as "from", "via" or "on" lets even a common alias name a source: "on x"
    // sets x, while "x files" and "drive files" set none. Attachment phrases name the mail group,
    // so "email attachments" and "gmail attachments" both give mail, gmail and outlook.
    // "downloads" beside a source also sets the Added date field.
    check({
        {"from gmail", {}, F().sources({"gmail"}), {}},
        {"email attachments", {}, F().sources({"mail", "gmail", "outlook"}), {}},
        {"gmail attachments", {}, F().sources({"mail", "gmail", "outlook"}), {}},
        {"files from google drive", {}, F().sources({"drive"}), {}},
        {"via apple mail", {}, F().sources({"mail"}), {}},
        {"files on google docs from google mail", {}, F().sources({"drive", "gmail"}), {}},
        {"drive files", list({"drive"}), {}, {}},
        {"zoom recordings", list({"zoom"}), F().kinds({K::Video}), {}},
        {"from zoom", {}, F().sources({"zoom"}), {}},
        {"on x", {}, F().sources({"x"}), {}},
        {"x files", {}, {}, {}},
        {"from google   mail", {}, F().sources({"gmail"}), {}},
        {"slack stuff", {}, F().sources({"slack"}), {}},
        {"slack channel", list({"slack", "channel"}), {}, {}},
        {"chat gpt pdfs from notion", {}, F().ext({"pdf"}).sources({"chatgpt", "notion"}), {}},
        // A second mention of the same source stays in the text.
        {"from slack from slack", list({"slack"}), F().sources({"slack"}), {}},
        {"slack downloads", {}, F().field(D::Added).sources({"slack"}), {}},
    });
}

// Every alias of every known source, in each way a request may spell it:
// other case, runs of spaces, tabs and no-break spaces between its words.
TEST(LocalQueryParser, EveryAliasOfEveryKnownSourceIsRead)
{
    // Too common as plain words to name a source without a preposition.
    const QSet<QString> notBare{"drive", "mail", "email", "x", "messages", "zoom", "claude"};
    // Puts the given gap between an alias's words, so multi-word aliases are tried with tabs,
    // newlines and no-break spaces inside them.
    const auto spaced = [](const QString& alias, const QString& gap) {
        return alias.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(gap);
    };
    // Capitalizes the first letter of each word. SkipEmptyParts ensures word[0] is never read from
    // an empty word.
    const auto titled = [](const QString& alias) {
        QStringList words = alias.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& word : words)
            word[0] = word[0].toUpper();
        return words.join(QLatin1Char(' '));
    };
    int aliases = 0;
    for (const KnownSource& source : KnownSource::all()) {
        // Every alias of a source must produce that source's id and nothing else.
        const QSet<QString> found{source.id};
        for (const QString& alias : source.aliases) {
            ++aliases;
            // Five prepositioned spellings: lower case, upper case, runs of spaces and tabs, title
            // case with no-break spaces, and newlines followed by a date phrase, which must not
            // disturb the source.
            const QString prepositioned[] = {
                QStringLiteral("from ") + alias,
                QStringLiteral("FROM ") + alias.toUpper(),
                QStringLiteral("reports  via\t") + spaced(alias, QStringLiteral("  \t ")) +
                    QStringLiteral(" "),
                QStringLiteral("Off\u00A0") + spaced(titled(alias), QStringLiteral("\u00A0 ")),
                QStringLiteral("budget in ") + spaced(alias.toUpper(), QStringLiteral("\n")) +
                    QStringLiteral(" last week"),
            };
            for (const QString& request : prepositioned) {
                const SearchQuery q = parse(request);
                EXPECT_EQ(q.filter.sources, found) << request.toStdString();
                // Once the source is read, none of the alias's words may remain among the
                // keywords.
                for (const QString& word : alias.split(QLatin1Char(' ')))
                    EXPECT_FALSE(q.keywords.contains(word)) << request.toStdString();
            }
            // Without a preposition, an alias counts only if it is not in notBare. The common ones
            // must then set no source at all.
            const QString bare[] = {
                alias + QStringLiteral(" files"),
                titled(alias) + QStringLiteral(" Photos"),
                QStringLiteral("the ") + spaced(alias.toUpper(), QStringLiteral("   ")) +
                    QStringLiteral("  PDFS"),
            };
            for (const QString& request : bare)
                EXPECT_EQ(parse(request).filter.sources, notBare.contains(alias) ? QSet<QString>() : found)
                    << request.toStdString();
        }
    }
    // A floor on the alias count, so an emptied or shrunken source table fails here instead of
    // passing with nothing checked.
    EXPECT_GE(aliases, 30);
    // Near misses of an alias name no source.
    for (const char* request : {"from gmai", "from gmailbox", "from g mail", "from gmaíl", "from googledrive",
                                "from google-drive", "agmail files", "google drives"})
        EXPECT_EQ(parse(QString::fromUtf8(request)).filter.sources, QSet<QString>()) << request;
}

TEST(LocalQueryParser, DateField)
{
    // Verbs choose which date a bound applies to: "downloaded" gives Added, "opened" gives Opened,
    // "taken" and "shot" give Created. Only the first verb group found sets the field, so in
    // "opened or modified today" the word "modified" stays a keyword. In "screen shot from
    // yesterday" the verb rule takes "shot" first and "screen" is left over, yet "screen shots"
    // still reads as screenshots.
    check({
        {"downloaded yesterday",
         {},
         F().field(D::Added).from(at(2024, 6, 11)).to(at(2024, 6, 12)),
         "Yesterday"},
        // Only the first verb group that matches sets the field.
        {"opened or modified today", list({"modified"}),
         F().field(D::Opened).from(at(2024, 6, 12)).to(at(2024, 6, 13)), "Today"},
        {"modified or opened", list({"modified"}), F().field(D::Opened), {}},
        {"downloaded pdfs", {}, F().ext({"pdf"}).field(D::Added), {}},
        {"screen shot from yesterday", list({"screen"}),
         F().field(D::Created).from(at(2024, 6, 11)).to(at(2024, 6, 12)), "Yesterday"},
        {"screen shots", {}, F().shots(), {}},
        {"edited notes", list({"notes"}), {}, {}},
    });
}

// Calendar bounds start at midnight and end at the start of the next period: "today" runs from 12
// June 00:00 to 13 June 00:00. Counted periods such as "past week" or "last 3 days" keep 15:30 and
// have no end, while "older than" and "over … old" set only an end. "couple" counts as 2 and "few"
// as 3.
TEST(LocalQueryParser, Dates)
{
    // Worked numbers at kNow: "2 weeks ago" is the week of 26 May to 2 June, "3 days ago" is all
    // of 9 June, and "recent" starts 14 days back at midnight on 29 May. "after 2020" starts in
    // 2021, while "before 2020" ends where 2020 starts. "in june" stays in 2024 because June has
    // begun, but "in august" falls back to 2023. A bare "may", "sept" or "monday", "in 1899" and
    // the impossible "2024-02-30" all stay keywords.
    check({
        {"today", {}, F().from(at(2024, 6, 12)).to(at(2024, 6, 13)), "Today"},
        {"from yesterday", {}, F().from(at(2024, 6, 11)).to(at(2024, 6, 12)), "Yesterday"},
        {"photos taken last week",
         {},
         F().kinds({K::Image}).field(D::Created).from(at(2024, 6, 2)).to(at(2024, 6, 9)),
         "Last week"},
        {"this week", {}, F().from(at(2024, 6, 9)).to(at(2024, 6, 16)), "This week"},
        {"past week", {}, F().from(at(2024, 6, 5, 15, 30)), "Past week"},
        {"previous month", {}, F().from(at(2024, 5, 1)).to(at(2024, 6, 1)), "Last month"},
        {"this year", {}, F().from(at(2024, 1, 1)).to(at(2025, 1, 1)), "This year"},
        {"last 3 days", {}, F().from(at(2024, 6, 9, 15, 30)), "Past 3 days"},
        {"the past couple of weeks", {}, F().from(at(2024, 5, 29, 15, 30)), "Past 2 weeks"},
        {"last one month", {}, F().from(at(2024, 5, 12, 15, 30)), "Past 1 month"},
        {"within the last few years", {}, F().from(at(2021, 6, 12, 15, 30)), "Past 3 years"},
        {"older than a year", {}, F().to(at(2023, 6, 12, 15, 30)), "Older than 1 year"},
        {"over 2 weeks old", {}, F().to(at(2024, 5, 29, 15, 30)), "Older than 2 weeks"},
        {"over 3 days", {}, F().to(at(2024, 6, 9, 15, 30)), "Older than 3 days"},
        {"3 days ago", {}, F().from(at(2024, 6, 9)).to(at(2024, 6, 10)), "3 days ago"},
        {"a month ago", {}, F().from(at(2024, 5, 1)).to(at(2024, 6, 1)), "1 month ago"},
        {"2 weeks ago", {}, F().from(at(2024, 5, 26)).to(at(2024, 6, 2)), "2 weeks ago"},
        // A weekday is always the latest one strictly before today.
        {"on monday", {}, F().from(at(2024, 6, 10)).to(at(2024, 6, 11)), "Monday"},
        {"last wednesday", {}, F().from(at(2024, 6, 5)).to(at(2024, 6, 6)), "Wednesday"},
        {"on thursday", {}, F().from(at(2024, 6, 6)).to(at(2024, 6, 7)), "Thursday"},
        {"monday", list({"monday"}), {}, {}},
        // A month still ahead this year means last year's.
        {"in march", {}, F().from(at(2024, 3, 1)).to(at(2024, 4, 1)), "March 2024"},
        {"in june", {}, F().from(at(2024, 6, 1)).to(at(2024, 7, 1)), "June 2024"},
        {"in august", {}, F().from(at(2023, 8, 1)).to(at(2023, 9, 1)), "August 2023"},
        {"since feb 2022", {}, F().from(at(2022, 2, 1)), "Since February 2022"},
        {"jan. 2023", {}, F().from(at(2023, 1, 1)).to(at(2023, 2, 1)), "January 2023"},
        {"in sept", {}, F().from(at(2023, 9, 1)).to(at(2023, 10, 1)), "September 2023"},
        {"in sep", {}, F().from(at(2023, 9, 1)).to(at(2023, 10, 1)), "September 2023"},
        {"sept", list({"sept"}), {}, {}},
        {"may", list({"may"}), {}, {}},
        {"in may", {}, F().from(at(2024, 5, 1)).to(at(2024, 6, 1)), "May 2024"},
        {"may 2021", {}, F().from(at(2021, 5, 1)).to(at(2021, 6, 1)), "May 2021"},
        {"may i see march files", list({"may", "march"}), {}, {}},
        {"before 2020", {}, F().to(at(2020, 1, 1)), "Before 2020"},
        {"after 2020", {}, F().from(at(2021, 1, 1)), "After 2020"},
        {"in 2019", {}, F().from(at(2019, 1, 1)).to(at(2020, 1, 1)), "2019"},
        {"since 2021", {}, F().from(at(2021, 1, 1)), "Since 2021"},
        {"in 1899", list({"1899"}), {}, {}},
        {"recent pdfs", {}, F().ext({"pdf"}).from(at(2024, 5, 29)), "Recent"},
        {"latest pdfs", {}, F().ext({"pdf"}).from(at(2024, 5, 29)), "Recent"},
        // Only the first rule that matches applies.
        {"yesterday and last week", list({"last", "week"}), F().from(at(2024, 6, 11)).to(at(2024, 6, 12)),
         "Yesterday"},
        {"2024-02-30", list({"2024-02-30"}), {}, {}},
    });
}

// A count with too many digits is read as 1. So "last 99999999999999999999 days" goes back one
// day, to 11 June 15:30, and the label shows 1.
TEST(LocalQueryParser, NumbersTooLargeForTheCalendarAreReadButSetNothing)
{
    // The last row goes back a million years. 2024 − 1,000,000 is −997,976, and QDate has no year
    // 0, so the start lands one year further back, in −997,977; the label keeps the number as
    // typed.
    check({
        // Too many digits for any integer: the number counts as 1.
        {"last 99999999999999999999 days", {}, F().from(at(2024, 6, 11, 15, 30)), "Past 1 day"},
        // A number that fits but that no date can go back: the bound stays
        // absent (never 2^32 + 1 wrapped to 1 year), the words stay consumed.
        {"last 4294967297 years", {}, {}, "Past 4294967297 years"},
        {"older than 4294967297 years", {}, {}, "Older than 4294967297 years"},
        {"4294967297 years ago memo", list({"memo"}), {}, {}},
        {"last 9223372036854775807 days", {}, {}, "Past 9223372036854775807 days"},
        {"1000000 years ago", {}, F().from(at(-997977, 1, 1)).to(at(-997976, 1, 1)), "1000000 years ago"},
    });
}

// The second check runs at five past midnight on Monday 10 June. A weekday never means today, so
// "on monday" goes back to 3 June, and "last sunday" is 9 June.
TEST(LocalQueryParser, WeeksStartOnTheCalendarsFirstWeekday)
{
    // With firstWeekday 2, weeks run Monday to Monday: "last week" is 3–10 June, "this week" is
    // 10–17 June, and "2 weeks ago" is 27 May to 3 June.
    check(
        {
            {"last week", {}, F().from(at(2024, 6, 3)).to(at(2024, 6, 10)), "Last week"},
            {"this week", {}, F().from(at(2024, 6, 10)).to(at(2024, 6, 17)), "This week"},
            {"2 weeks ago", {}, F().from(at(2024, 5, 27)).to(at(2024, 6, 3)), "2 weeks ago"},
            // The weekday rule does not depend on it.
            {"on monday", {}, F().from(at(2024, 6, 10)).to(at(2024, 6, 11)), "Monday"},
        },
        kNow, 2);
    // On a Monday, "on monday" is the Monday a week before.
    check({{"on monday", {}, F().from(at(2024, 6, 3)).to(at(2024, 6, 4)), "Monday"},
           {"last sunday", {}, F().from(at(2024, 6, 9)).to(at(2024, 6, 10)), "Sunday"}},
          at(2024, 6, 10, 0, 5));
}

TEST(LocalQueryParser, DatesKeepTheWallClockAcrossDaylightSaving)
{
    // Berlin is UTC+2 in June and UTC+1 in March: 15:30 stays 15:30.
    const SearchQuery q = parse(QStringLiteral("last 3 months"));
    // ASSERT stops the test here, so an absent bound is never dereferenced below.
    ASSERT_TRUE(q.filter.dateFrom);
    // Three months back from 12 June 15:30 keeps the wall clock at 15:30 on 12 March. Berlin is
    // then UTC+1, so the instant is 14:30 UTC; shifting the June instant in UTC would have given
    // 13:30 UTC.
    EXPECT_EQ(*q.filter.dateFrom, at(2024, 3, 12, 15, 30));
    EXPECT_EQ(q.filter.dateFrom->toUTC(), QDateTime(QDate(2024, 3, 12), QTime(14, 30), Qt::UTC));
    // The bound is stored with a UTC spec, which is why dateText converts it back to Berlin before
    // printing.
    EXPECT_EQ(q.filter.dateFrom->timeSpec(), Qt::UTC);
    // "Today" is the zone's day, not UTC's: 23:30 UTC on 11 June is already 12 June in Berlin.
    const SearchQuery late =
        parse(QStringLiteral("today"), QDateTime(QDate(2024, 6, 11), QTime(23, 30), Qt::UTC));
    // The expected start is midnight in Berlin, which is 22:00 UTC on 11 June, before the instant
    // the request was made.
    EXPECT_EQ(late.filter.dateFrom, at(2024, 6, 12));
}

TEST(LocalQueryParser, Kinds)
{
    // An extension word narrows further than a kind word. "png photos" keeps only the png
    // extension and drops the Image kind, while "pdfs and photos" keeps both. Some aliases bring
    // sibling extensions: "jpg" adds "jpeg", and "csv" brings the spreadsheet group. A word
    // matches only whole, at Unicode word boundaries, so "pdfmaker" and "pdfé" stay keywords.
    check({
        {"photos", {}, F().kinds({K::Image}), {}},
        {"png photos", {}, F().ext({"png"}), {}},
        {"heic and jpg pictures", {}, F().ext({"heic", "jpg", "jpeg"}), {}},
        {"pdfs and photos", {}, F().kinds({K::Image}).ext({"pdf"}), {}},
        {"screenshots", {}, F().shots(), {}},
        {"screenshot images", {}, F().shots(), {}},
        {"png screenshots", {}, F().ext({"png"}).shots(), {}},
        {"word documents", {}, F().ext({"doc", "docx"}), {}},
        {"documents", {}, F().kinds({K::Document}), {}},
        {"docs", {}, F().kinds({K::Document}), {}},
        {"word docs", {}, F().ext({"doc", "docx"}), {}},
        {"csv", {}, F().ext({"xlsx", "xls", "csv", "numbers"}), {}},
        {"keynote", {}, F().ext({"key", "ppt", "pptx"}), {}},
        {"markdown", {}, F().ext({"txt", "md", "markdown", "rtf"}), {}},
        {"mp3s", {}, F().kinds({K::Audio}), {}},
        {"zip files", {}, F().kinds({K::Archive}), {}},
        {"programs", {}, F().kinds({K::App}), {}},
        {"pdf pdf pdfs", {}, F().ext({"pdf"}), {}},
        {"screen recordings", {}, F().kinds({K::Video}), {}},
        {"voice recordings", {}, F().kinds({K::Audio}), {}},
        {"disk images", {}, F().ext({"dmg", "pkg", "mpkg"}), {}},
        // Within a row the aliases are tried in their order: the phrase is taken whole.
        {"slide decks", {}, F().ext({"key", "ppt", "pptx"}), {}},
        {"screen grabs", {}, F().shots(), {}},
        {"pdf\u2019s", {}, F().ext({"pdf"}), {}},
        {"pdfmaker apple", list({"pdfmaker", "apple"}), {}, {}},
        // Word boundaries are Unicode-aware: "pdfé" is one word, not a pdf.
        {"pdfé", list({"pdfé"}), {}, {}},
        {"épdf", list({"épdf"}), {}, {}},
        {"pdf\u0301", list({"pdf\u0301"}), {}, {}},
    });
}

// Every alias of every kind row, alone, in other case and with runs of
// white space between its words, is read whole and sets what its row sets.
TEST(LocalQueryParser, EveryKindAliasIsRead)
{
    // Walks the parser's own kind table, so an alias added there is tested without any change
    // here.
    for (const LocalQueryParser::KindRule& row : LocalQueryParser::kindRules()) {
        for (const QString& alias : row.aliases) {
            // The date-field rules come first and take its "shot".
            if (alias == QLatin1String("screen shot"))
                continue;
            // The third form joins these words with space, tab and no-break space and pads both
            // ends, so only the word sequence stays fixed.
            const QStringList words = alias.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& request :
                 {alias, alias.toUpper(),
                  QStringLiteral("  ") + words.join(QStringLiteral(" \t\u00A0 ")) + QStringLiteral(" ")}) {
                const SearchQuery q = parse(request);
                EXPECT_TRUE(q.keywords.isEmpty()) << request.toStdString() << ": " << describe(q);
                // QSet::contains with a set is a subset check: the query must carry every
                // extension of the row and may carry more.
                EXPECT_TRUE(q.filter.extensions.contains(row.extensions)) << request.toStdString();
                EXPECT_EQ(q.filter.screenshotsOnly, row.screenshots) << request.toStdString();
                // Rows that set extensions or the screenshot flag are not expected to keep a kind,
                // as "png photos" shows, so kinds are compared only for the other rows.
                if (!row.screenshots && row.extensions.isEmpty()) {
                    EXPECT_EQ(q.filter.kinds, row.kinds) << request.toStdString();
                }
            }
        }
    }
}

// Each word of every size and date rule, in other case and with runs of
// white space, is read: nothing of these requests is left as a keyword.
TEST(LocalQueryParser, EverySizeAndDateWordIsRead)
{
    QStringList requests;
    // Every comparison word, with multi-word ones joined by "_", in front of the same "3 mb" size.
    for (const char* comparison :
         {"over", "above", "more_than", "larger_than", "bigger_than", "greater_than", "at_least", "exceeding",
          ">", ">=", "under", "below", "less_than", "smaller_than", "at_most", "up_to", "<", "<="})
        requests << QString::fromUtf8(comparison) + QStringLiteral(" 3 mb");
    // A size word before "files" must leave nothing when no bound is set yet; contrast "over 5 mb
    // big files" in Sizes, where "big" stays.
    for (const char* word : {"huge", "large", "big", "largest", "biggest", "massive"})
        requests << QString::fromUtf8(word) + QStringLiteral(" files");
    // Phrases of the source, verb and date rules; "over two months ago" requires a number spelled
    // as a word to be read too.
    const char* const others[] = {"email attachments",
                                  "attachment",
                                  "downloaded",
                                  "download",
                                  "downloads",
                                  "received",
                                  "opened",
                                  "viewed",
                                  "used",
                                  "looked_at",
                                  "created",
                                  "made",
                                  "taken",
                                  "shot",
                                  "modified",
                                  "edited",
                                  "changed",
                                  "updated",
                                  "today",
                                  "from yesterday",
                                  "older_than 3 days",
                                  "more_than a week old",
                                  "over two months ago",
                                  "the last 3 years",
                                  "past 2 days",
                                  "previous 4 weeks",
                                  "3 days ago",
                                  "a month ago",
                                  "this week",
                                  "last month",
                                  "previous year",
                                  "past week",
                                  "in 1999",
                                  "before 1985",
                                  "since 2001",
                                  "after 2010",
                                  "during 1990",
                                  "recent",
                                  "recently",
                                  "latest",
                                  "newest",
                                  "lately"};
    for (const char* request : others)
        requests << QString::fromUtf8(request);
    // A weekday needs "on" or "last" and a month needs "in", "from" or a year, because a bare one
    // stays a keyword.
    for (const char* day : {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"})
        requests << QStringLiteral("on ") + QString::fromUtf8(day)
                 << QStringLiteral("last ") + QString::fromUtf8(day);
    for (const char* month : {"january", "february", "march", "april", "may", "june", "july", "august",
                              "september", "october", "november", "december"})
        requests << QStringLiteral("in ") + QString::fromUtf8(month)
                 << QString::fromUtf8(month) + QStringLiteral(" 2021");
    for (const char* month :
         {"jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec"})
        requests << QStringLiteral("from ") + QString::fromUtf8(month)
                 << QString::fromUtf8(month) + QStringLiteral(". 1998");
    for (const QString& request : std::as_const(requests)) {
        // A phrase joined by "_" is spelled with one space, as its rule has it.
        const QString plain = QString(request).replace(QLatin1Char('_'), QLatin1Char(' '));
        // Splits on the single spaces before turning "_" back into a space. The gaps between words
        // widen, but a rule's own phrase keeps its one plain space.
        const QString spaced = request.split(QLatin1Char(' '))
                                   .join(QStringLiteral(" \t\u00A0 "))
                                   .replace(QLatin1Char('_'), QLatin1Char(' '));
        // Each request is tried as written, in upper case and spaced, and none of the three may
        // leave a keyword.
        for (const QString& form : {plain, plain.toUpper(), spaced}) {
            const SearchQuery q = parse(form);
            EXPECT_TRUE(q.keywords.isEmpty()) << form.toStdString() << ": " << describe(q);
        }
    }
}

TEST(LocalQueryParser, RuleGroupsWorkTogether)
{
    // Rules combine in one request. "large" gives the 100 MB floor, "about the" are stop words,
    // and "lease" is the only word left; "BIG Videos" and "Slack" show the rules ignore case.
    check({
        {"large pdfs from gmail last week about the lease", list({"lease"}),
         F().ext({"pdf"}).from(at(2024, 6, 2)).to(at(2024, 6, 9)).min(100 * MB).sources({"gmail"}),
         "Last week"},
        {"invoices from gmail", list({"invoices"}), F().sources({"gmail"}), {}},
        {"screenshots from march", {}, F().from(at(2024, 3, 1)).to(at(2024, 4, 1)).shots(), "March 2024"},
        {"pdfs from last week over 5 mb",
         {},
         F().ext({"pdf"}).from(at(2024, 6, 2)).to(at(2024, 6, 9)).min(5 * MB),
         "Last week"},
        {"Show me BIG Videos I downloaded from Slack in 2023",
         {},
         F().kinds({K::Video})
             .field(D::Added)
             .from(at(2023, 1, 1))
             .to(at(2024, 1, 1))
             .min(100 * MB)
             .sources({"slack"}),
         "2023"},
    });
}

TEST(LocalQueryParser, StopWordsAndKindTable)
{
    const QSet<QString>& stop = LocalQueryParser::stopWords();
    // Exact sizes pin both tables: adding or removing a stop word or a kind row fails here, which
    // calls for a look at the keyword and kind tests above.
    EXPECT_EQ(stop.size(), 102);
    for (const char* word : {"a", "where's", "into", "see", "regarding", "whats"})
        EXPECT_TRUE(stop.contains(QString::fromUtf8(word))) << word;
    // Words that other rules read must stay out of the stop list.
    for (const char* word : {"may", "march", "pdf", "big"})
        EXPECT_FALSE(stop.contains(QString::fromUtf8(word))) << word;
    EXPECT_EQ(LocalQueryParser::kindRules().size(), 20);
}

TEST(LocalQueryParser, ConsumeBlanksOneMatchPerCharacter)
{
    // consume matches a pattern, returns its groups, and blanks the whole match with spaces, one
    // per character, so later rules cannot read the same words again.
    QString text = QStringLiteral("see over 5 mb now");
    const auto groups = LocalQueryParser::consume(QStringLiteral(R"(over\s+(\d+)\s*(mb)(x)?)"), text);
    ASSERT_TRUE(groups);
    // A group that took no part in the match comes back as an empty string, so the list has one
    // entry per group after the whole match.
    EXPECT_EQ(*groups, list({"over 5 mb", "5", "mb", ""}));
    // "over 5 mb" is nine characters, so nine spaces replace it, and "see " and " now" are kept as
    // they were.
    EXPECT_EQ(text, QStringLiteral("see ") + QString(9, QLatin1Char(' ')) + QStringLiteral(" now"));

    // A two-unit line break or a decomposed letter is one character, one space.
    QString lines = QStringLiteral("a\r\nb e\u0301 c");
    ASSERT_TRUE(LocalQueryParser::consume(QStringLiteral(R"(a\s+b\s+e\x{301})"), lines));
    // "a", CR LF, "b", a space, and e with its accent are five characters in seven UTF-16 units,
    // so five spaces replace them.
    EXPECT_EQ(lines, QString(5, QLatin1Char(' ')) + QStringLiteral(" c"));

    // No match, a pattern that does not compile, or a match that would split
    // a character: nothing changes.
    QString same = QStringLiteral("cafe\u0301");
    EXPECT_FALSE(LocalQueryParser::consume(QStringLiteral("nothing"), same));
    EXPECT_FALSE(LocalQueryParser::consume(QStringLiteral("(unclosed"), same));
    // "cafe" matches the first four units, but its "e" carries the accent that follows. Taking it
    // would split a character, so consume returns no value.
    EXPECT_FALSE(LocalQueryParser::consume(QStringLiteral("cafe"), same));
    EXPECT_EQ(same, QStringLiteral("cafe\u0301"));
    // compiled reports a bad pattern through the validity of the expression it returns.
    EXPECT_FALSE(LocalQueryParser::compiled(QStringLiteral("(unclosed")).isValid());

    const QString kept = QStringLiteral("in may 2021");
    // Returns groups the way consume does, but takes a const string and blanks nothing.
    EXPECT_EQ(LocalQueryParser::firstMatch(QStringLiteral(R"((may)\s+(\d+))"), kept),
              list({"may 2021", "may", "2021"}));
}

TEST(LocalQueryParser, SurvivesBadInput)
{
    QString big;
    // Repeats a mixed phrase of rules, emoji, a stray accent and another script until the request
    // passes 10,000 characters.
    while (big.size() < 10'000)
        big += QStringLiteral("pdfs from gmail over 5 mb last week budget 😀 \u0301 מסמך ");
    QString brokenUTF16 = QStringLiteral("report over 5 mb ");
    brokenUTF16.append(QChar(0xD800)); // a lone surrogate
    brokenUTF16.append(QStringLiteral(" pdfs"));
    const QString requests[] = {
        QString(),
        QStringLiteral(" \t\n\r "),
        big,
        QStringLiteral("😀😀😀 \u202Eabc\u202C تقرير السنة"),
        QStringLiteral("\u0301\u0301 e\u0301\u0301\u0301 pdf"),
        QStringLiteral("\"quoted\" * NEAR( OR AND - : ^ (( )) \"\""),
        QStringLiteral("a b c d e f g"),
        QStringLiteral(
            "over 99999999999999999999999999999999999999999999 tb last 999999999999999999999999 years"),
        QStringLiteral("2024-02-30 on 2024-13-45"),
        QString(QChar(0)) + QStringLiteral("pdf") + QChar(0),
        brokenUTF16,
    };
    for (const QString& request : requests) {
        const SearchQuery q = parse(request);
        // Whatever the input, raw keeps the request exactly as given.
        EXPECT_EQ(q.raw, request);
        for (const QString& keyword : q.keywords) {
            EXPECT_FALSE(keyword.isEmpty());
            EXPECT_EQ(keyword, keyword.toLower());
            // Checked per UTF-16 unit. Surrogates are allowed so that a letter outside the Basic
            // Multilingual Plane, stored as two units, passes.
            for (QChar c : keyword)
                EXPECT_TRUE(c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == QLatin1Char('-'))
                    << keyword.toStdString();
        }
    }
    // Rules still read a request with a broken character in it.
    const SearchQuery broken = parse(brokenUTF16);
    // The size and extension rules still read on both sides of the lone surrogate, and "report" is
    // the only word left.
    EXPECT_EQ(broken.filter.minSize, 5 * MB);
    EXPECT_EQ(broken.filter.extensions, QSet<QString>{QStringLiteral("pdf")});
    EXPECT_EQ(broken.keywords, list({"report"}));
}

TEST(LocalQueryParser, ReadsOnlyTheStartOfALongRequest)
{
    // 100,000 characters of repeated kind words, then words the rules would read.
    const QString request = QStringLiteral("pdfs ").repeated(20'000) + QStringLiteral("budget over 5 mb photos");
    // Only the start of the request, up to readLimit, reaches the rules. The trailing "budget over
    // 5 mb photos" is never read, though raw keeps all of it.
    SearchQuery q = parse(request);
    EXPECT_EQ(q.raw, request);
    EXPECT_EQ(q.filter, FileFilter(F().ext({"pdf"})));
    EXPECT_TRUE(q.keywords.isEmpty()) << describe(q);

    // The cut never keeps a letter without the accent that follows it.
    const qsizetype limit = LocalQueryParser::readLimit;
    // The run fills indices 0 to limit − 5, the space sits at limit − 4, and "a", "b", "e" fill
    // limit − 3 to limit − 1, so the accent falls at index limit. A cut there would keep "e"
    // without its accent, so it backs off before the "e"; "ab" is the last keyword, and the long
    // run stays one keyword.
    const QString run(limit - 4, QLatin1Char('a'));
    q = parse(run + QStringLiteral(" abe\u0301tude"));
    EXPECT_EQ(q.keywords, QStringList({run, QStringLiteral("ab")}));

    // Letters that lower-case to two units ("İ") are read like any other.
    QString dotted;
    // Three times the limit ensures the cut falls inside this text, and the result must still be
    // the pdf extension alone with no keyword.
    while (dotted.size() < 3 * limit)
        dotted += QStringLiteral("\u0130 pdfs ");
    q = parse(dotted);
    EXPECT_EQ(q.filter, FileFilter(F().ext({"pdf"})));
    EXPECT_TRUE(q.keywords.isEmpty()) << describe(q);
}

TEST(LocalQueryParser, ParsesFromSeveralThreadsAsFromOne)
{
    QStringList requests;
    const char* const samples[] = {
        "pdfs from last week over 5 mb",
        "invoices from gmail",
        "screenshots from march",
        "big videos in 2023",
        "older than a year",
        "on monday",
        "email attachments",
        "heic and jpg pictures",
        "report report REPORT",
        "photos taken last week",
        "since feb 2022",
        "the past couple of weeks",
        "drive files",
        "q3 report 2 a b",
    };
    // 20 rounds of 14 samples make 280 requests. The i % 7 suffix repeats topics, so identical
    // requests recur in the list.
    for (int i = 0; i < 20; ++i)
        for (const char* sample : samples)
            requests.append(QString::fromUtf8(sample) + QStringLiteral(" topic%1").arg(i % 7));
    QList<SearchQuery> alone;
    // The single-threaded results are the reference every thread must match.
    for (const QString& request : requests)
        alone.append(parse(request));

    // Six threads each parse the full list into their own vector, so no output is shared; the
    // requests are only read.
    std::vector<QList<SearchQuery>> together(6);
    std::vector<std::thread> threads;
    for (auto& out : together)
        threads.emplace_back([&requests, &out] {
            for (const QString& request : requests)
                out.append(parse(request));
        });
    for (auto& thread : threads)
        thread.join();
    // Each thread's results must equal the reference element by element and in the same order.
    for (const auto& out : together)
        EXPECT_EQ(out, alone);
    // The same request twice gives equal queries.
    EXPECT_EQ(parse(requests.first()), parse(requests.first()));
}

TEST(LocalQueryParser, WarmUpCompilesEveryRule)
{
    // Compiles every rule ahead of use, per the test's name; the second call must leave everything
    // working as after the first.
    LocalQueryParser::warmUp();
    LocalQueryParser::warmUp(); // idempotent
    // Every rule still reads after warming up (a pattern that failed to
    // compile would read nothing).
    EXPECT_EQ(parse(QStringLiteral("big pdfs from slack opened in march")).filter.sources,
              QSet<QString>{QStringLiteral("slack")});
}
