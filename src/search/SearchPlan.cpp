/*
 * Turns Claude's structured search plan into a SearchQuery. schema() describes the JSON object
 * Claude is asked to return, fromJSON fills a SearchPlan from a JSONReader, and makeQuery lays the
 * plan's cleaned terms and filters over the locally parsed query. Keywords, kinds with extensions,
 * dates, sizes and sources replace the base's values only when the plan carries something usable
 * for them. Related terms and the summary always replace the base's. Dates are whole days in the
 * search calendar: the plan's last day becomes an exclusive end at the next day's start, and
 * dateLabel turns the range back into a short label.
 */
#include "SearchPlan.h"

#include "index/DownloadSource.h"
#include "index/FileKind.h"
#include "platform/TrimmedText.h"

#include <QSet>

namespace {
// Builds the smallest schema node, an object whose only key is "type".
JSONValue typed(const char* type)
{
    return JSONValue::object({{QStringLiteral("type"), type}});
}

JSONValue arrayOf(JSONValue items)
{
    return JSONValue::object({{QStringLiteral("type"), "array"}, {QStringLiteral("items"), std::move(items)}});
}

JSONValue enumOf(const char* type, const QStringList& values)
{
    return JSONValue::object({{QStringLiteral("type"), type}, {QStringLiteral("enum"), JSONValue::stringArray(values)}});
}

// Spaces and tabs only: a line break inside a word list is the plan's own text.
QString trimmedBlanks(const QString& text)
{
    return trimmedOf(text, QLatin1String(" \t"));
}

// Dots are stripped too, so a lower-cased ".PDF" becomes "pdf".
QString trimmedDotsAndSpaces(const QString& text)
{
    return trimmedOf(text, QLatin1String(" ."));
}

// Accepts digits with at most one leading plus: "+07" gives 7, while "1e3" and "" give nothing.
// toLongLong's ok flag rejects a digit run too long for 64 bits.
std::optional<int64_t> wholeNumber(const QString& piece)
{
    QString digits = piece;
    if (digits.startsWith(QLatin1Char('+')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Day, short month name and year, formatted in the calendar's locale for the instant's local date.
QString abbreviated(const QDateTime& instant, const SearchCalendar& calendar)
{
    const QLocale& locale = calendar.locale();
    return locale.toString(calendar.local(instant).date(), QStringLiteral("d MMM yyyy"));
}
} // namespace

SearchPlan SearchPlan::fromJSON(const JSONReader& json)
{
    SearchPlan plan;
    plan.keywords = json.field<QStringList>(QStringLiteral("keywords"));
    plan.relatedTerms = json.field<QStringList>(QStringLiteral("relatedTerms"));
    plan.kinds = json.field<QStringList>(QStringLiteral("kinds"));
    plan.extensions = json.field<QStringList>(QStringLiteral("extensions"));
    plan.dateField = json.field<QString>(QStringLiteral("dateField"));
    plan.dateFrom = json.field<QString>(QStringLiteral("dateFrom"));
    plan.dateTo = json.field<QString>(QStringLiteral("dateTo"));
    plan.minBytes = json.field<int64_t>(QStringLiteral("minBytes"));
    plan.maxBytes = json.field<int64_t>(QStringLiteral("maxBytes"));
    plan.sources = json.field<QStringList>(QStringLiteral("sources"));
    plan.screenshotsOnly = json.field<bool>(QStringLiteral("screenshotsOnly"));
    plan.summary = json.field<QString>(QStringLiteral("summary"));
    return plan;
}

// Every property is required and no others are allowed, so a conforming plan carries all twelve
// fields. Kinds take one of six names, and sources take the ids of KnownSource::all().
JSONValue SearchPlan::schema()
{
    QStringList sourceIDs;
    for (const KnownSource& source : KnownSource::all())
        sourceIDs.append(source.id);
    const QStringList kinds = {QStringLiteral("image"),    QStringLiteral("video"),   QStringLiteral("audio"),
                               QStringLiteral("document"), QStringLiteral("archive"), QStringLiteral("app")};
    return JSONValue::object({
        {QStringLiteral("type"), "object"},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("required"),
         JSONValue::array({"keywords", "related_terms", "kinds", "extensions", "date_field", "date_from", "date_to",
                           "min_bytes", "max_bytes", "sources", "screenshots_only", "summary"})},
        {QStringLiteral("properties"),
         JSONValue::object({
             {QStringLiteral("keywords"), arrayOf(typed("string"))},
             {QStringLiteral("related_terms"), arrayOf(typed("string"))},
             {QStringLiteral("kinds"), arrayOf(enumOf("string", kinds))},
             {QStringLiteral("extensions"), arrayOf(typed("string"))},
             {QStringLiteral("date_field"),
              enumOf("string", {QStringLiteral("modified"), QStringLiteral("added"), QStringLiteral("opened"),
                                QStringLiteral("created"), QStringLiteral("any")})},
             {QStringLiteral("date_from"), typed("string")},
             {QStringLiteral("date_to"), typed("string")},
             {QStringLiteral("min_bytes"), typed("integer")},
             {QStringLiteral("max_bytes"), typed("integer")},
             {QStringLiteral("sources"), arrayOf(enumOf("string", sourceIDs))},
             {QStringLiteral("screenshots_only"), typed("boolean")},
             {QStringLiteral("summary"), typed("string")},
         })},
    });
}

// Pieces between hyphens that are not whole numbers are skipped rather than failing, and exactly
// three must remain. For example, "12-ab-3-4" gives 12, 3, 4. The calendar then decides whether
// they form a real day.
std::optional<QDateTime> SearchPlan::parseDay(const QString& text, const SearchCalendar& calendar)
{
    QList<int64_t> numbers;
    for (const QString& piece : text.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (const std::optional<int64_t> number = wholeNumber(piece))
            numbers.append(*number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // A year, month or day beyond int is no day of any calendar.
    for (const int64_t number : numbers) {
        if (number > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return calendar.date(int(numbers[0]), int(numbers[1]), int(numbers[2]));
}

// end is exclusive, so one day is stepped back before labelling. A range whose first and last day
// coincide shows a single day, and if stepping back fails the end itself is shown.
std::optional<QString> SearchPlan::dateLabel(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                                             const SearchCalendar& calendar)
{
    if (!start && !end)
        return std::nullopt;
    if (!end)
        return QStringLiteral("Since ") + abbreviated(*start, calendar);
    // An open start is labelled with the exclusive end as given, without stepping back a day.
    if (!start)
        return QStringLiteral("Before ") + abbreviated(*end, calendar);
    const std::optional<QDateTime> lastDay = calendar.adding(SearchCalendar::Unit::Day, -1, *end);
    const QDateTime last = lastDay ? *lastDay : *end;
    if (calendar.local(*start).date() == calendar.local(last).date())
        return abbreviated(*start, calendar);
    return abbreviated(*start, calendar) + QStringLiteral(" \u2013 ") + abbreviated(last, calendar);
}

SearchQuery SearchPlan::makeQuery(const SearchPlan& plan, const SearchQuery& base, const SearchCalendar& calendar)
{
    // Starting from the local reading means whatever the plan leaves empty keeps the base's value.
    SearchQuery query = base;

    QStringList keywords;
    for (const QString& word : plan.keywords) {
        const QString cleaned = trimmedBlanks(word.toLower());
        if (!cleaned.isEmpty())
            keywords.append(cleaned);
    }
    // Keywords are replaced only if at least one survives cleaning.
    if (!keywords.isEmpty())
        query.keywords = keywords;

    // Related terms skip any keyword and any repeat and stop at maxRelatedTerms; they replace the
    // base's even when none remain.
    QSet<QString> seen(query.keywords.begin(), query.keywords.end());
    QStringList related;
    for (const QString& term : plan.relatedTerms) {
        if (related.size() >= maxRelatedTerms)
            break;
        const QString cleaned = trimmedBlanks(term.toLower());
        if (cleaned.isEmpty() || seen.contains(cleaned))
            continue;
        seen.insert(cleaned);
        related.append(cleaned);
    }
    query.relatedTerms = related;

    QSet<FileKind> kinds;
    for (const QString& name : plan.kinds) {
        if (const std::optional<FileKind> kind = FileKinds::fromString(name))
            kinds.insert(*kind);
    }
    QSet<QString> extensions;
    for (const QString& extension : plan.extensions) {
        const QString cleaned = trimmedDotsAndSpaces(extension.toLower());
        if (!cleaned.isEmpty())
            extensions.insert(cleaned);
    }
    // Kinds and extensions replace the base's together, so a plan naming only extensions also
    // clears the base's kinds.
    if (!kinds.isEmpty() || !extensions.isEmpty()) {
        query.filter.kinds = kinds;
        query.filter.extensions = extensions;
    }

    const std::optional<QDateTime> start = parseDay(plan.dateFrom, calendar);
    std::optional<QDateTime> end;
    // Adding a day turns the plan's inclusive last day into an exclusive end: a last day of the
    // 10th filters up to the start of the 11th.
    if (const std::optional<QDateTime> lastDay = parseDay(plan.dateTo, calendar))
        end = calendar.adding(SearchCalendar::Unit::Day, 1, *lastDay);
    if (start || end) {
        query.filter.dateFrom = start;
        query.filter.dateTo = end;
        query.dateLabel = dateLabel(start, end, calendar);
        // The date field is taken only along with a range, and an unknown name keeps the base's
        // field.
        if (const std::optional<DateField> field = DateFields::fromString(plan.dateField))
            query.filter.dateField = *field;
    }

    // A zero or negative bound means no bound and keeps the base's.
    if (plan.minBytes >= 1)
        query.filter.minSize = plan.minBytes;
    if (plan.maxBytes >= 1)
        query.filter.maxSize = plan.maxBytes;

    QSet<QString> sources;
    for (const QString& id : plan.sources) {
        // Ids that are not known sources are dropped, and if none remain the base's sources stay.
        if (KnownSource::byID().contains(id))
            sources.insert(id);
    }
    if (!sources.isEmpty())
        query.filter.sources = sources;

    if (plan.screenshotsOnly) {
        query.filter.screenshotsOnly = true;
        // Image is removed from the kinds, so screenshots are selected by the screenshotsOnly flag
        // alone.
        query.filter.kinds.remove(FileKind::Image);
    }

    const QString summary = plan.summary.trimmed();
    // A summary of only whitespace is stored as none, and the plan's summary always replaces the
    // base's.
    query.summary = summary.isEmpty() ? std::nullopt : std::optional<QString>(summary);
    return query;
}
