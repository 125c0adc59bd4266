#pragma once

#include "claude/JSONValue.h"
#include "claude/MessageRequest.h"
#include "platform/Cancellation.h"
#include "retrieval/EnhancedNotes.h"
#include "retrieval/Meeting.h"
#include "retrieval/TranscriptSegment.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

class ClaudeClient;

// Has Claude write a meeting's notes from its title, date, the user's own
// shorthand and the whole transcript: a title, a summary, topic sections of
// bullets marked as the user's or Claude's, decisions and action items.
//
// Holds no mutable state. `enhance` blocks while the reply streams in: call it
// from a background task.
class NoteEnhancer {
public:
    static constexpr qint64 maxTokens = 32000;
    // Long notes take minutes to write; past this the request fails as timed
    // out, however steadily bytes still arrive.
    static constexpr std::chrono::milliseconds defaultDeadline{8 * 60'000};

    NoteEnhancer(ClaudeClient& client, QString model, std::chrono::milliseconds deadline = defaultDeadline)
        : client_(&client), model_(std::move(model)), deadline_(deadline)
    {
    }

    ClaudeClient& client() const { return *client_; }
    const QString& model() const { return model_; }

    // The notes as Claude wrote them, unchanged. Throws the request's
    // ClaudeError (a reply that is refused, cut off or doesn't decode
    // included) or TaskCancelled.
    EnhancedNotes enhance(const Meeting& meeting, const QList<TranscriptSegment>& segments,
                          const CancellationToken& token = {}) const;

    MessageRequest request(const Meeting& meeting, const QList<TranscriptSegment>& segments) const;
    // The meeting's title and date, the user's notes and the transcript, each
    // with a stand-in text when it is empty. The date is written in `locale`
    // and `zone`.
    static QString userText(const Meeting& meeting, const QList<TranscriptSegment>& segments,
                            const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());
    static const QString& systemPrompt();
    static JSONValue notesSchema();

private:
    ClaudeClient* client_;
    QString model_;
    std::chrono::milliseconds deadline_;
};
