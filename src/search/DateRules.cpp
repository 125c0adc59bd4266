// The date-field and date rules of LocalQueryParser.
#include "ParserRules.h"

#include <QRegularExpression>

#include <array>

namespace {

using Unit = SearchCalendar::Unit;

// The number group of the counted rules; `countOf` turns each of these words into a count.
const QString kNumber = QStringLiteral(
    "(\\d+|a|an|one|two|three|four|five|six|seven|eight|nine|ten|twelve|few|couple of|couple)");
// An optional leading preposition, consumed together with the phrase that follows it.
const QString kPreposition = QStringLiteral(R"((?:\b(?:from|in|on|during|within|of)\s+)?)");

const char* const kWeekdays[] = {"sunday",   "monday", "tuesday", "wednesday",
                                 "thursday", "friday", "saturday"};
const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                               "july",    "august",   "september", "october", "november", "december"};
// An abbreviation with its month number, 1 to 12.
struct Abbreviation {
    const char* word;
    int month;
};
// Longest first, so "sept" is tried before "sep".
const Abbreviation kAbbreviations[] = {{"sept", 9}, {"jan", 1},  {"feb", 2},  {"mar", 3},
                                       {"apr", 4},  {"jun", 6},  {"jul", 7},  {"aug", 8},
                                       {"sep", 9},  {"oct", 10}, {"nov", 11}, {"dec", 12}};

using ParserRules::GuardedPattern;

// A word pattern that switches the filter to one date field.
struct DateFieldRule {
    GuardedPattern pattern;
    DateField field;
};

// Each pattern with words taken from a part every match of it has, spelled
// as the pattern spells them: a unit word, a month's name or abbreviation, a
// year's first two digits.
struct DatePatterns {
    // Tried in this order by `readDateField`, which stops at the first match.
    std::array<DateFieldRule, 4> fields;
    GuardedPattern today;
    GuardedPattern yesterday;
    GuardedPattern olderThan;
    GuardedPattern lastCount;
    GuardedPattern countAgo;
    GuardedPattern thisOrLast;
    GuardedPattern weekday;
    std::array<GuardedPattern, 3> month;
    GuardedPattern year;
    GuardedPattern recent;
};

// The Latin-1 words of a C string array, in the array's order.
QStringList words(const char* const* list, size_t count)
{
    QStringList result;
    for (size_t i = 0; i < count; ++i)
        result.append(QString::fromLatin1(list[i]));
    return result;
}

// A regex alternation of the words; none of them holds a regex metacharacter.
QString joined(const char* const* list, size_t count)
{
    return words(list, count).join(QLatin1Char('|'));
}

QStringList abbreviations()
{
    QStringList list;
    for (const Abbreviation& a : kAbbreviations)
        list.append(QString::fromLatin1(a.word));
    return list;
}

// Built once, on the first call, and shared after that. Capture groups are numbered to match what
// `readDateRange` reads. The counted rules capture the number as group 1 and the unit as group 2.
// `thisOrLast` captures the word and the unit. `weekday` captures the day's name. `month` captures
// the preposition, the month word and the year as groups 1 to 3. `year` captures the keyword and
// the year.
const DatePatterns& datePatterns()
{
    static const DatePatterns patterns = [] {
        const auto list = [](std::initializer_list<const char*> items) {
            QStringList result;
            for (const char* item : items)
                result.append(QString::fromLatin1(item));
            return result;
        };
        const QString fullNames = joined(kMonths, std::size(kMonths));
        const QStringList shortWords = abbreviations();
        const QString shortNames = shortWords.join(QLatin1Char('|'));
        // Four digits from 1900 to 2099; this is its own capture group.
        const QString year = QStringLiteral(R"(((?:19|20)\d{2}))");
        // The unit words, used as the guard words of the counted rules.
        const QStringList units = list({"day", "week", "month", "year"});
        return DatePatterns{
            {{
                {{QStringLiteral(R"(\b(downloaded|download|downloads|received)\b)"),
                  list({"download", "received"})},
                 DateField::Added},
                {{QStringLiteral(R"(\b(opened|viewed|used|looked at)\b)"),
                  list({"opened", "viewed", "used", "looked at"})},
                 DateField::Opened},
                {{QStringLiteral(R"(\b(created|made|taken|shot)\b)"),
                  list({"created", "made", "taken", "shot"})},
                 DateField::Created},
                {{QStringLiteral(R"(\b(modified|edited|changed|updated)\b)"),
                  list({"modified", "edited", "changed", "updated"})},
                 DateField::Modified},
            }},
            {kPreposition + QStringLiteral(R"(\btoday\b)"), list({"today"})},
            {kPreposition + QStringLiteral(R"(\byesterday\b)"), list({"yesterday"})},
            {QStringLiteral(R"(\b(?:older than|more than|over)\s+)") + kNumber +
                 QStringLiteral(R"(\s+(day|week|month|year)s?(?:\s+(?:old|ago))?\b)"),
             units},
            {kPreposition + QStringLiteral(R"(\b(?:the\s+)?(?:last|past|previous)\s+)") + kNumber +
                 QStringLiteral(R"(\s+(day|week|month|year)s?\b)"),
             units},
            {kNumber + QStringLiteral(R"(\s+(day|week|month|year)s?\s+ago\b)"), list({"ago"})},
            {kPreposition + QStringLiteral(R"(\b(this|last|previous|past)\s+(week|month|year)\b)"),
             list({"week", "month", "year"})},
            // Every weekday's name ends in "day".
            {QStringLiteral(R"(\b(?:on\s+|last\s+)()") + joined(kWeekdays, std::size(kWeekdays)) +
                 QStringLiteral(R"()\b)"),
             list({"day"})},
            {{
                {QStringLiteral(R"(\b(from|in|during|since|of)?\s*()") + fullNames +
                     QStringLiteral(R"()(?:\s+)") + year + QStringLiteral(R"()?\b)"),
                 words(kMonths, std::size(kMonths))},
                {QStringLiteral(R"(\b(from|in|during|since|of)\s+()") + shortNames +
                     QStringLiteral(R"()\.?(?:\s+)") + year + QStringLiteral(R"()?\b)"),
                 shortWords},
                {QStringLiteral(R"(\b()()") + shortNames + QStringLiteral(R"()\.?\s+)") + year +
                     QStringLiteral(R"(\b)"),
                 shortWords},
            }},
            {QStringLiteral(R"(\b(in|during|since|before|after)\s+)") + year + QStringLiteral(R"(\b)"),
             list({"19", "20"})},
            {QStringLiteral(R"(\b(recent|recently|latest|newest|lately)\b)"),
             list({"recent", "latest", "newest", "lately"})},
        };
    }();
    return patterns;
}

// The number group of the counted rules. A number word, else digits; digits
// too many for 64 bits count as 1.
int64_t countOf(const QString& text)
{
    // "few" counts as 3; "couple" and "couple of" count as 2.
    static const QHash<QString, int64_t> words{
        {QStringLiteral("a"), 1},       {QStringLiteral("an"), 1},    {QStringLiteral("one"), 1},
        {QStringLiteral("two"), 2},     {QStringLiteral("three"), 3}, {QStringLiteral("four"), 4},
        {QStringLiteral("five"), 5},    {QStringLiteral("six"), 6},   {QStringLiteral("seven"), 7},
        {QStringLiteral("eight"), 8},   {QStringLiteral("nine"), 9},  {QStringLiteral("ten"), 10},
        {QStringLiteral("twelve"), 12}, {QStringLiteral("few"), 3},   {QStringLiteral("couple of"), 2},
        {QStringLiteral("couple"), 2},
    };
    const auto word = words.constFind(text);
    if (word != words.constEnd())
        return *word;
    // Digits are parsed by `wholeNumber`. When it gives nothing, the count is 1, so "older than
    // 99999999999999999999 days" reads as 1 day.
    return ParserRules::wholeNumber(text).value_or(1);
}

// Anything other than "day", "week" or "month" is a year. The patterns only ever capture those
// four unit words.
Unit unitOf(const QString& text)
{
    if (text == QLatin1String("day"))
        return Unit::Day;
    if (text == QLatin1String("week"))
        return Unit::Week;
    if (text == QLatin1String("month"))
        return Unit::Month;
    return Unit::Year;
}

// "3 days", "1 week".
QString counted(int64_t count, const QString& unit)
{
    // For example, 3 and "day" give "3 days", and 1 and "week" gives "1 week".
    return QString::number(count) + QLatin1Char(' ') + unit + (count == 1 ? QString() : QStringLiteral("s"));
}

// Full names are checked first, then abbreviations, so "sept" and "sep" both give 9. An unknown
// word gives 0.
int monthNumber(const QString& word)
{
    for (size_t i = 0; i < std::size(kMonths); ++i)
        if (word == QLatin1String(kMonths[i]))
            return int(i) + 1;
    for (const Abbreviation& a : kAbbreviations)
        if (word == QLatin1String(a.word))
            return a.month;
    return 0;
}

} // namespace

// Compiles every pattern of `datePatterns`: the four field rules and the twelve date rules.
void ParserRules::compileDatePatterns()
{
    const DatePatterns& patterns = datePatterns();
    for (const DateFieldRule& rule : patterns.fields)
        compile(rule.pattern);
    for (const GuardedPattern* pattern :
         {&patterns.today, &patterns.yesterday, &patterns.olderThan, &patterns.lastCount, &patterns.countAgo,
          &patterns.thisOrLast, &patterns.weekday, &patterns.month[0], &patterns.month[1], &patterns.month[2],
          &patterns.year, &patterns.recent})
        compile(*pattern);
}

void LocalQueryParser::readDateField(Reading& reading) const
{
    // Only the first matching field is taken. Words of a later field stay in the text.
    for (const DateFieldRule& rule : datePatterns().fields) {
        if (ParserRules::consume(rule.pattern, reading.text)) {
            reading.query.filter.dateField = rule.field;
            return;
        }
    }
}

void LocalQueryParser::readDates(Reading& reading) const
{
    // The range is worked out in the calendar's zone first and converted to UTC only afterwards.
    readDateRange(reading);
    // Instants are kept in UTC; the zone only mattered for the arithmetic.
    FileFilter& filter = reading.query.filter;
    if (filter.dateFrom)
        filter.dateFrom = filter.dateFrom->toUTC();
    if (filter.dateTo)
        filter.dateTo = filter.dateTo->toUTC();
}

void LocalQueryParser::readDateRange(Reading& reading) const
{
    const DatePatterns& patterns = datePatterns();
    FileFilter& filter = reading.query.filter;
    std::optional<QString>& label = reading.query.dateLabel;
    QString& text = reading.text;
    const SearchCalendar& calendar = calendar_;
    // Midnight at the start of the current day, the anchor of the day-based rules.
    const QDateTime today = calendar.startOfDay(now_);

    // The first rule whose pattern matches decides; its words are consumed even
    // when the calendar cannot form its dates.
    if (ParserRules::consume(patterns.today, text)) {
        // A half-open day: from this midnight up to the next one.
        filter.dateFrom = today;
        filter.dateTo = calendar.adding(Unit::Day, 1, today);
        label = QStringLiteral("Today");
        return;
    }
    if (ParserRules::consume(patterns.yesterday, text)) {
        filter.dateFrom = calendar.adding(Unit::Day, -1, today);
        filter.dateTo = today;
        label = QStringLiteral("Yesterday");
        return;
    }
    // The range has an upper bound only. "older than 2 weeks" sets `dateTo` to now minus 2 weeks,
    // with the label "Older than 2 weeks".
    if (const auto groups = ParserRules::consume(patterns.olderThan, text)) {
        const int64_t count = countOf(groups->at(1));
        filter.dateTo = calendar.adding(unitOf(groups->at(2)), -count, now_);
        label = QStringLiteral("Older than ") + counted(count, groups->at(2));
        return;
    }
    // The range has a lower bound only, measured from the current instant. "past 3 days" gives now
    // minus 3 days, with the label "Past 3 days".
    if (const auto groups = ParserRules::consume(patterns.lastCount, text)) {
        const int64_t count = countOf(groups->at(1));
        filter.dateFrom = calendar.adding(unitOf(groups->at(2)), -count, now_);
        label = QStringLiteral("Past ") + counted(count, groups->at(2));
        return;
    }
    // The whole calendar unit containing the shifted instant. For "2 weeks ago", this is the week
    // holding now minus 2 weeks. If either calendar step fails, the filter stays as it was, but
    // the words are still consumed.
    if (const auto groups = ParserRules::consume(patterns.countAgo, text)) {
        const int64_t count = countOf(groups->at(1));
        const Unit unit = unitOf(groups->at(2));
        const std::optional<QDateTime> day = calendar.adding(unit, -count, now_);
        const auto range = day ? calendar.interval(unit, *day) : std::nullopt;
        if (range) {
            filter.dateFrom = range->start;
            filter.dateTo = range->end;
            label = counted(count, groups->at(2)) + QStringLiteral(" ago");
        }
        return;
    }
    // "past" gives a rolling span back from now. "this" gives the current calendar unit. "last"
    // and "previous" give the unit before it, ending where the current one starts; both are
    // labelled "Last".
    if (const auto groups = ParserRules::consume(patterns.thisOrLast, text)) {
        const QString& which = groups->at(1);
        const QString& unitText = groups->at(2);
        const Unit unit = unitOf(unitText);
        if (which == QLatin1String("past")) {
            filter.dateFrom = calendar.adding(unit, -1, now_);
            label = QStringLiteral("Past ") + unitText;
        } else if (which == QLatin1String("this")) {
            if (const auto range = calendar.interval(unit, now_)) {
                filter.dateFrom = range->start;
                filter.dateTo = range->end;
                label = QStringLiteral("This ") + unitText;
            }
        } else {
            const auto range = calendar.interval(unit, now_);
            const auto start = range ? calendar.adding(unit, -1, range->start) : std::nullopt;
            if (start) {
                filter.dateFrom = *start;
                filter.dateTo = range->start;
                label = QStringLiteral("Last ") + unitText;
            }
        }
        return;
    }
    if (const auto groups = ParserRules::consume(patterns.weekday, text)) {
        const QString& name = groups->at(1);
        // The index of the named day in `kWeekdays`, counted from sunday as 0.
        int target = 0;
        while (target < 7 && name != QLatin1String(kWeekdays[target]))
            ++target;
        // Always the most recent such day strictly before today.
        int back = ((calendar.weekday(now_) - 1 - target) % 7 + 7) % 7;
        if (back == 0)
            back = 7;
        if (const auto day = calendar.adding(Unit::Day, -back, today)) {
            filter.dateFrom = *day;
            filter.dateTo = calendar.adding(Unit::Day, 1, *day);
            // "monday" becomes "Monday".
            label = name.left(1).toUpper() + name.mid(1);
        }
        return;
    }
    // Each month pattern is first only looked at, not consumed, so a skipped "may" leaves the text
    // untouched for the next pattern and later rules.
    for (const GuardedPattern& pattern : patterns.month) {
        const auto found = ParserRules::firstMatch(pattern, text);
        if (!found)
            continue;
        const QString& preposition = found->at(1);
        const QString& word = found->at(2);
        const QString& yearText = found->at(3);
        // A bare "may" is the verb far more often than the month.
        if (word == QLatin1String("may") && preposition.isEmpty() && yearText.isEmpty())
            continue;
        const int month = monthNumber(word);
        if (month == 0)
            continue;
        // Consumed only now that the match is known to be a month.
        ParserRules::consume(pattern, text);
        int year = 0;
        if (!yearText.isEmpty()) {
            year = int(ParserRules::wholeNumber(yearText).value_or(0));
        } else {
            // A month still ahead this year means last year's.
            year = calendar.year(now_);
            if (calendar.month(now_) < month)
                --year;
        }
        // The month runs from its first day up to the first day of the next month.
        const auto start = calendar.date(year, month, 1);
        const auto end = start ? calendar.adding(Unit::Month, 1, *start) : std::nullopt;
        if (start && end) {
            const QString name = calendar.monthName(month) + QLatin1Char(' ') + QString::number(year);
            // "since" gives an open-ended range. Every other preposition, or none, gives the whole
            // month.
            if (preposition == QLatin1String("since")) {
                filter.dateFrom = *start;
                label = QStringLiteral("Since ") + name;
            } else {
                filter.dateFrom = *start;
                filter.dateTo = *end;
                label = name;
            }
        }
        return;
    }
    // "before 2020" ends the range at 1 January 2020. "after 2020" starts it at 1 January 2021.
    // "since" starts it at 1 January of that year. "in" and "during" give the whole year.
    if (const auto groups = ParserRules::consume(patterns.year, text)) {
        const QString& which = groups->at(1);
        const int year = int(ParserRules::wholeNumber(groups->at(2)).value_or(0));
        const auto start = calendar.date(year, 1, 1);
        const auto end = calendar.date(year + 1, 1, 1);
        if (start && end) {
            const QString number = QString::number(year);
            if (which == QLatin1String("since")) {
                filter.dateFrom = *start;
                label = QStringLiteral("Since ") + number;
            } else if (which == QLatin1String("before")) {
                filter.dateTo = *start;
                label = QStringLiteral("Before ") + number;
            } else if (which == QLatin1String("after")) {
                filter.dateFrom = *end;
                label = QStringLiteral("After ") + number;
            } else {
                filter.dateFrom = *start;
                filter.dateTo = *end;
                label = number;
            }
        }
        return;
    }
    if (ParserRules::consume(patterns.recent, text)) {
        // Fourteen days back from the start of today, with no upper bound.
        filter.dateFrom = calendar.adding(Unit::Day, -14, today);
        label = QStringLiteral("Recent");
    }
}
