#pragma once

#include "ClaudeMessage.h"

#include <QString>

// One element of a streamed reply.
struct StreamUpdate {
    enum class Kind {
        TextDelta, // `text` is a non-empty piece of a text block
        ToolUse,   // a tool-use block started; `text` is the tool's name
        Message,   // the whole reply, always last and exactly once
        Thinking,  // a thinking or redacted-thinking block started
    };

    Kind kind = Kind::TextDelta;
    QString text;
    ClaudeMessage message;

    static StreamUpdate textDelta(QString text) { return {Kind::TextDelta, std::move(text), {}}; }
    static StreamUpdate toolUse(QString name) { return {Kind::ToolUse, std::move(name), {}}; }
    static StreamUpdate thinking() { return {Kind::Thinking, {}, {}}; }
    static StreamUpdate finalMessage(ClaudeMessage message) { return {Kind::Message, {}, std::move(message)}; }

    bool operator==(const StreamUpdate&) const = default;
};
