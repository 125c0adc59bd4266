#pragma once

#include "JSONValue.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstddef>
#include <optional>

// One tool call Claude asked for.
struct ToolUse {
    QString id;
    QString name;
    // The arguments; an empty object when the block had none.
    JSONValue input = JSONValue::object();
    // False when the block's input was present but not a JSON object.
    bool isValid = true;

    bool operator==(const ToolUse&) const = default;
};

std::size_t qHash(const ToolUse& toolUse, std::size_t seed = 0);

// One reply of the Messages API.
struct ClaudeMessage {
    QString id;
    QString model;
    // The content blocks in reply order, each normally an object with a "type".
    QList<JSONValue> content;
    std::optional<QString> stopReason;
    std::optional<JSONValue> stopDetails;
    std::optional<JSONValue> usage;

    // The message a reply object describes; members of the wrong kind are
    // left empty, and a value that is not an object gives an empty message.
    static ClaudeMessage fromJSON(const JSONValue& json);

    // The text blocks' texts joined with no separator.
    QString text() const;
    // The tool-use blocks that carry a string id and name, in order.
    QList<ToolUse> toolUses() const;
    // The content to keep as the assistant's turn of a conversation sent again:
    // unchanged without a "fallback" block; otherwise every fallback block is
    // dropped and, before the last one, only text blocks stay.
    QList<JSONValue> contentForHistory() const;

    bool operator==(const ClaudeMessage&) const = default;
};

Q_DECLARE_METATYPE(ClaudeMessage)
