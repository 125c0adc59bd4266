/*
 * Builds the one structured request that turns a person's file request into a SearchPlan. The
 * request has three parts: a fixed instruction prompt, a user message that puts today's date, time
 * zone and region ahead of the request, and SearchPlan's output schema. plan sends it through the
 * given ClaudeClient and returns the decoded plan, and nothing is kept between calls.
 */
#include "SearchPlanner.h"

#include "claude/ClaudeClient.h"

#include <QLocale>
#include <QRegularExpression>

const QString& SearchPlanner::systemPrompt()
{
    // Built on first use and then shared; a function-local static is initialised once even when
    // several threads call this.
    static const QString prompt =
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
    return prompt;
}

QString SearchPlanner::regionText(const QString& localeName)
{
    // language[_REGION][.encoding][@modifier], with "-" as well as "_".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z]{2,8}(?:[_-][A-Za-z]{4})?[_-]([A-Za-z]{2}|[0-9]{3})(?:[.@].*)?$)"));
    // The pattern needs a region after the language, with an optional four-letter script between
    // them. So "zh_Hant_TW" captures "TW" and "en_GB.UTF-8" captures "GB", while "en" or "C" fail
    // to match and give "unknown".
    const QRegularExpressionMatch match = pattern.match(localeName);
    if (!match.hasMatch())
        return QStringLiteral("unknown");
    // Upper-cased so that "en_gb" is looked up, and if need be returned, as "GB".
    const QString code = match.captured(1).toUpper();
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    // A code Qt cannot place comes back as AnyTerritory, and the bare code is then the best region
    // text there is.
    if (territory == QLocale::AnyTerritory)
        return code;
    const QString name = QLocale::territoryToString(territory);
    return name.isEmpty() ? code : name;
}

QString SearchPlanner::userText(const QString& request, const QDateTime& now, const SearchCalendar& calendar,
                                const QString& localeName)
{
    // The date is always written in Australian English long form, whatever localeName says;
    // localeName only fills the region sentence. The day is the calendar's local day for now, so
    // the planner resolves relative dates against the day the person sees.
    const QLocale australian(QLocale::English, QLocale::Australia);
    const QString today = australian.toString(calendar.local(now).date(), QLocale::LongFormat);
    return QStringLiteral("Today is ") + today + QStringLiteral(" (") + QString::fromUtf8(calendar.timeZone().id()) +
           QStringLiteral("). The person lives in ") + regionText(localeName) + QStringLiteral(".\n\nRequest: ") +
           request;
}

MessageRequest SearchPlanner::request(const QString& text, const QDateTime& now, const SearchCalendar& calendar,
                                      const QString& localeName, const QString& model,
                                      std::chrono::milliseconds deadline)
{
    // SearchPlan::schema is attached so that the reply comes back in SearchPlan's shape, capped at
    // maxTokens.
    return ClaudeClient::structuredRequest(model, maxTokens, systemPrompt(),
                                           userText(text, now, calendar, localeName), QStringLiteral("low"),
                                           SearchPlan::schema(), deadline);
}

SearchPlan SearchPlanner::plan(const QString& text, const QDateTime& now, const SearchCalendar& calendar,
                               const QString& localeName, const ClaudeClient& client, const QString& model,
                               const CancellationToken& token, std::chrono::milliseconds deadline)
{
    return client.structured<SearchPlan>(request(text, now, calendar, localeName, model, deadline), token);
}
