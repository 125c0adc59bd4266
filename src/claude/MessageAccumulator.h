#pragma once

#include "ClaudeMessage.h"
#include "JSONValue.h"
#include "StreamUpdate.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

// Folds the events of one streamed reply into the message a one-shot call
// would have returned, and picks out the events worth showing at once.
// A plain value: no I/O, no threads.
class MessageAccumulator {
public:
    // One content block while it streams.
    struct Block {
        JSONValue start; // the start event's "content_block", unchanged
        QString text;
        QString thinking;
        std::optional<QString> signature;
        QString partialJSON;
        QList<JSONValue> citations;

        // The block as it appears in the final message's content.
        JSONValue contentJSON() const;

        bool operator==(const Block&) const = default;
    };

    // Reads one event. Returns the update to pass on, if any; throws
    // ClaudeError for an "error" event. Anything it cannot use is ignored.
    std::optional<StreamUpdate> apply(const JSONValue& event);

    // The reply as folded so far.
    ClaudeMessage finish() const;

    // Whether a "message_stop" event arrived: only then is the reply whole.
    bool isComplete() const { return complete_; }
    // Whether a "message_start" event arrived.
    bool hasStarted() const { return started_; }

    // Whether every block started is an object with a text "type": content
    // of any other shape can neither be read as an answer nor sent back to
    // the service in a conversation.
    bool hasReadableBlocks() const;

    const std::map<qint64, Block>& blocks() const { return blocks_; }

private:
    ClaudeMessage message_;
    std::map<qint64, Block> blocks_;
    std::optional<double> outputTokens_;
    bool started_ = false;
    bool complete_ = false;
};
