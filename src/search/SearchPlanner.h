#pragma once

#include "SearchPlan.h"

#include "claude/MessageRequest.h"
#include "platform/Cancellation.h"

#include <QDateTime>
#include <QString>

#include <chrono>

class ClaudeClient;

// Turns one plain-English file request into a SearchPlan with one structured
// request to Claude. Holds nothing; blocks its calling thread.
class SearchPlanner {
public:
    static constexpr qint64 maxTokens = 4000;
    // A plan is a short reply the search waits for: past this the request
    // fails as timed out, however steadily bytes still arrive.
    static constexpr std::chrono::milliseconds defaultDeadline{45'000};

    static const QString& systemPrompt();

    // "Today is <date> (<zone>). The person lives in <region>.\n\nRequest: <text>"
    static QString userText(const QString& request, const QDateTime& now, const SearchCalendar& calendar,
                            const QString& localeName);

    // The English name of the region named in a locale identifier such as
    // "en_AU", "de-CH" or "en_GB.UTF-8"; the code itself when it has no
    // name, and "unknown" when the identifier names no region ("en", "C").
    static QString regionText(const QString& localeName);

    static MessageRequest request(const QString& request, const QDateTime& now, const SearchCalendar& calendar,
                                  const QString& localeName, const QString& model,
                                  std::chrono::milliseconds deadline = defaultDeadline);

    // The decoded plan, or the client's error unchanged (TaskCancelled when cancelled).
    static SearchPlan plan(const QString& request, const QDateTime& now, const SearchCalendar& calendar,
                           const QString& localeName, const ClaudeClient& client, const QString& model,
                           const CancellationToken& token = {},
                           std::chrono::milliseconds deadline = defaultDeadline);
};
