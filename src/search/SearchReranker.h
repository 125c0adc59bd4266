#pragma once

#include "claude/JSONReader.h"
#include "claude/JSONValue.h"
#include "claude/MessageRequest.h"
#include "index/QueryTypes.h"
#include "platform/Cancellation.h"

#include <QList>
#include <QString>

#include <chrono>

#include <cstdint>
#include <optional>

class ClaudeClient;

// One entry of Claude's ranking; untrusted until the search model checks it.
struct RankedMatch {
    static constexpr const char* typeName = "RankedMatch";

    int64_t id = 0;
    double relevance = 0;
    QString reason;

    bool operator==(const RankedMatch&) const = default;
    static RankedMatch fromJSON(const JSONReader& json);
};

// Asks Claude which candidate files really match a request, best first.
class SearchReranker {
public:
    struct Response {
        static constexpr const char* typeName = "SearchReranker.Response";
        QList<RankedMatch> matches;
        static Response fromJSON(const JSONReader& json);
    };

    static constexpr qint64 maxTokens = 4000;
    // The results wait for the new order: past this the request fails as
    // timed out, however steadily bytes still arrive.
    static constexpr std::chrono::milliseconds defaultDeadline{45'000};
    // Characters of a candidate's excerpt that reach Claude.
    static constexpr qsizetype excerptLimit = 280;

    // The client must outlive the re-ranker.
    SearchReranker(const ClaudeClient& client, QString model, std::chrono::milliseconds deadline = defaultDeadline)
        : client_(&client), model_(std::move(model)), deadline_(deadline)
    {
    }
    SearchReranker(ClaudeClient&&, QString, std::chrono::milliseconds = defaultDeadline) = delete;

    static const QString& systemPrompt();
    static JSONValue schema();
    // One line per candidate: id and name, kind and format, size, dates,
    // source, folder ("~" for the home folder) and an excerpt.
    static QString candidateLine(const FileHit& hit, const QString& homeFolder);
    static QString userText(const QString& request, const std::optional<QString>& interpretation,
                            const QList<FileHit>& candidates, const QString& homeFolder);
    MessageRequest request(const QString& text, const std::optional<QString>& interpretation,
                           const QList<FileHit>& candidates, const QString& homeFolder) const;

    // Claude's matches for offered ids only, in Claude's order (repeats and
    // relevances unchanged). No candidates: no request and no matches.
    QList<RankedMatch> rerank(const QString& text, const std::optional<QString>& interpretation,
                              const QList<FileHit>& candidates, const CancellationToken& token = {}) const;

    // `path` with a leading home folder written as "~", only at a path boundary.
    static QString abbreviatingHome(const QString& path, const QString& homeFolder);

private:
    const ClaudeClient* client_;
    QString model_;
    std::chrono::milliseconds deadline_;
};
