#pragma once

#include "AskEvent.h"

#include "claude/ClaudeMessage.h"
#include "claude/JSONValue.h"
#include "claude/MessageRequest.h"
#include "index/QueryTypes.h"
#include "platform/Cancellation.h"
#include "retrieval/Citation.h"
#include "retrieval/LibraryRetriever.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class ClaudeClient;
class MeetingStore;
class SearchEngine;

// Answers the questions of one Ask chat, one at a time: it keeps the chat's
// conversation with Claude, sends it with the three library tools, runs the
// tools Claude asks for and sends their results back, until Claude answers
// without a tool or `maxSteps` requests were made. Every source shown to
// Claude gets a number ([S<n>]) that stays the same for the whole chat.
//
// A question that fails or is cancelled is taken back out of the
// conversation, with the sources it numbered, so the next question goes on
// from the last answered one.
//
// Not thread-safe: one question at a time, and the conversation is reset only
// between questions (the Ask model runs both on one serial queue). `run`
// blocks on the database and on Claude.
class AskAgent {
public:
    using ModelProvider = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    // The result of one tool call: the text Claude reads and whether it is an error.
    struct ToolResult {
        QString text;
        bool isError = false;

        bool operator==(const ToolResult& other) const = default;
    };

    // The system text and model a chat keeps from its first question.
    struct Conversation {
        QString system;
        QString model;

        bool operator==(const Conversation& other) const = default;
    };

    static constexpr qint64 maxTokens = 16000;
    static constexpr int64_t passageLimit = 8;
    static constexpr int64_t fileLimit = 20;
    static constexpr qsizetype transcriptLimit = 40000;
    // The most characters of a query (or tool name) a step note shows.
    static constexpr qsizetype stepNoteTextLimit = 120;

    // Each request of a question may take this long in all; past it the
    // request fails as timed out, however steadily bytes still arrive.
    static constexpr std::chrono::milliseconds defaultRequestDeadline{4 * 60'000};

    // Sends nothing.
    AskAgent(ClaudeClient& client, ModelProvider model, LibraryRetriever retriever, SearchEngine& search,
             MeetingStore& meetings, int maxSteps = 8,
             std::chrono::milliseconds requestDeadline = defaultRequestDeadline);

    ClaudeClient& client() const { return client_; }
    const LibraryRetriever& retriever() const { return retriever_; }
    SearchEngine& search() const { return search_; }
    MeetingStore& meetings() const { return meetings_; }
    int maxSteps() const { return maxSteps_; }

    const QList<JSONValue>& history() const { return history_; }
    const QList<Citation>& citations() const { return citations_; }
    const std::optional<Conversation>& conversation() const { return conversation_; }
    // Forgets the chat: the next question starts a new one.
    void resetConversation();

    // What "now" is, for the date of a chat's system text (tests set a fixed one).
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Answers `question` (already trimmed): hands `sink` the drafts, steps and
    // new sources as they come and ends with exactly one failed or done event,
    // except when `token` is cancelled, which ends it without one. Never throws.
    void run(const QString& question, const AskEventSink& sink, const CancellationToken& token = {});

    // The request of the next step of the running question.
    MessageRequest request() const;

    // The system text of a chat begun at `date`.
    static QString systemPrompt(const QDateTime& date);
    // The three tool definitions, in the order they are sent.
    static const QList<JSONValue>& tools();
    // The one-line progress note of a tool call.
    static QString stepNote(const ToolUse& call);

    // Runs one tool call; its failures become error results. Never throws.
    ToolResult runTool(const ToolUse& call, const AskEventSink& sink);
    // The number of a source, registering it (and announcing it) when new.
    int cite(const Citation& citation, const AskEventSink& sink);
    // A passage as Claude reads it, its source registered.
    QString passageBlock(const RetrievedPassage& passage, const AskEventSink& sink);
    // A file hit as one line, its source registered.
    QString fileHitLine(const FileHit& hit, const AskEventSink& sink);

private:
    ToolResult searchLibrary(const JSONValue& input, const AskEventSink& sink);
    ToolResult findFiles(const JSONValue& input, const AskEventSink& sink);
    ToolResult getMeeting(const JSONValue& input, const AskEventSink& sink);
    void rollBack(qsizetype historyMark, qsizetype citationMark);

    ClaudeClient& client_;
    ModelProvider model_;
    LibraryRetriever retriever_;
    SearchEngine& search_;
    MeetingStore& meetings_;
    QList<JSONValue> history_;
    QList<Citation> citations_;
    std::optional<Conversation> conversation_;
    int maxSteps_;
    std::chrono::milliseconds requestDeadline_;
    Clock clock_;
};
