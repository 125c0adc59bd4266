#pragma once

#include "SearchCalendar.h"

#include "claude/JSONReader.h"
#include "claude/JSONValue.h"
#include "index/QueryTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Claude's structured reading of one file request. Every member is required
// when decoding; the values are untrusted and take effect only through
// makeQuery, which ignores whatever names nothing known.
struct SearchPlan {
    static constexpr const char* typeName = "SearchPlan";

    QStringList keywords;
    QStringList relatedTerms;
    QStringList kinds;
    QStringList extensions;
    QString dateField;
    QString dateFrom;
    QString dateTo;
    int64_t minBytes = 0;
    int64_t maxBytes = 0;
    QStringList sources;
    bool screenshotsOnly = false;
    QString summary;

    bool operator==(const SearchPlan&) const = default;

    static SearchPlan fromJSON(const JSONReader& json);

    // The output schema sent with every planner request.
    static JSONValue schema();

    // The plan laid over the local reading of the same text: each part of the
    // plan counts only where it carries something usable.
    static SearchQuery makeQuery(const SearchPlan& plan, const SearchQuery& base, const SearchCalendar& calendar);

    // The start of the day "YYYY-MM-DD" in the calendar's zone; none for any
    // other text and for a day that does not exist ("2024-02-30").
    static std::optional<QDateTime> parseDay(const QString& text, const SearchCalendar& calendar);

    // "Since …", "Before …", one day, or "first – last"; `end` is exclusive.
    static std::optional<QString> dateLabel(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                                            const SearchCalendar& calendar);

    // Most related terms a planned query keeps.
    static constexpr qsizetype maxRelatedTerms = 16;
};
