#pragma once

#include "retrieval/LibraryRetriever.h"

#include "claude/JSONValue.h"
#include "claude/MessageRequest.h"
#include "platform/Cancellation.h"
#include "retrieval/LiveAnswer.h"

#include <QList>
#include <QString>

#include <chrono>

#include <optional>

class ClaudeClient;

// Answers one question heard in a meeting from the user's own files and other
// meetings: up to six retrieved passages and the question go to Claude in one
// structured request, and the passages Claude names become the answer's
// citations, each once, in the order first named. A question the passages
// don't answer gives no answer.
//
// Holds no mutable state. `answer` blocks on the database and on Claude: call
// it from a background task.
class LiveAnswerer {
public:
    static constexpr int64_t passageLimit = 6;
    static constexpr qint64 maxTokens = 4000;
    // An answer is only worth showing while the talk is still on it: past
    // this the request fails as timed out, however steadily bytes arrive.
    static constexpr std::chrono::milliseconds defaultDeadline{45'000};

    LiveAnswerer(ClaudeClient& client, QString model, LibraryRetriever retriever,
                 std::chrono::milliseconds deadline = defaultDeadline)
        : client_(&client), model_(std::move(model)), retriever_(retriever), deadline_(deadline)
    {
    }

    ClaudeClient& client() const { return *client_; }
    const QString& model() const { return model_; }
    const LibraryRetriever& retriever() const { return retriever_; }

    // The answer to `question` heard in meeting `meetingID`, whose own notes
    // and transcript are never a source. None when nothing was found (Claude
    // is not asked then), or when Claude says the passages don't answer it or
    // answers with blank text. Throws the retrieval's SQLiteError, the
    // request's ClaudeError (also for a reply that doesn't decode or whose
    // numbers aren't whole) or TaskCancelled.
    std::optional<LiveAnswer> answer(const QString& question, const QString& meetingID,
                                     const CancellationToken& token = {}) const;

    // The request that asks Claude about `question` with `passages` numbered from 1.
    MessageRequest request(const QString& question, const QList<RetrievedPassage>& passages) const;
    // "Question: …", then the numbered excerpts.
    static QString userText(const QString& question, const QList<RetrievedPassage>& passages);
    static const QString& systemPrompt();
    static JSONValue responseSchema();

private:
    ClaudeClient* client_;
    QString model_;
    LibraryRetriever retriever_;
    std::chrono::milliseconds deadline_;
};
