/*
 * Decodes a Messages API reply into a ClaudeMessage and reads it back. fromJSON copies id, model,
 * the content blocks, the stop reason and the raw stop_details and usage values, and tolerates any
 * of them being absent. text(), toolUses() and contentForHistory() each scan the content blocks by
 * their "type" member.
 */
#include "ClaudeMessage.h"

#include <QHashFunctions>

namespace {

bool hasType(const JSONValue& block, const QString& type)
{
    return block.stringMember(QStringLiteral("type")) == type;
}

} // namespace

std::size_t qHash(const ToolUse& toolUse, std::size_t seed)
{
    // Hashes all four fields, so uses that are equal in every field hash alike.
    return qHashMulti(seed, toolUse.id, toolUse.name, toolUse.input, toolUse.isValid);
}

ClaudeMessage ClaudeMessage::fromJSON(const JSONValue& json)
{
    ClaudeMessage message;
    // A missing id or model becomes an empty string instead of failing the decode.
    message.id = json.stringMember(QStringLiteral("id")).value_or(QString());
    message.model = json.stringMember(QStringLiteral("model")).value_or(QString());
    if (const JSONValue* content = json.arrayMember(QStringLiteral("content"))) {
        for (const JSONValue& block : *content->arrayValue())
            message.content.append(block);
    }
    message.stopReason = json.stringMember(QStringLiteral("stop_reason"));
    if (const JSONValue* details = json.member(QStringLiteral("stop_details")))
        message.stopDetails = *details;
    if (const JSONValue* usage = json.member(QStringLiteral("usage")))
        message.usage = *usage;
    return message;
}

QString ClaudeMessage::text() const
{
    QString text;
    // Joins the text of every "text" block in order with no separator, e.g. "Hel" then "lo" gives
    // "Hello".
    for (const JSONValue& block : content) {
        if (hasType(block, QStringLiteral("text")))
            text += block.stringMember(QStringLiteral("text")).value_or(QString());
    }
    return text;
}

QList<ToolUse> ClaudeMessage::toolUses() const
{
    QList<ToolUse> uses;
    for (const JSONValue& block : content) {
        if (!hasType(block, QStringLiteral("tool_use")))
            continue;
        const auto id = block.stringMember(QStringLiteral("id"));
        const auto name = block.stringMember(QStringLiteral("name"));
        // A tool_use block without an id or a name is skipped without an error.
        if (!id || !name)
            continue;
        // With no "input" member, the input is an empty object and counts as valid; an input that
        // is not an object is kept as it is, with isValid set to false.
        ToolUse use{*id, *name, JSONValue::object(), true};
        if (const JSONValue* input = block.member(QStringLiteral("input"))) {
            use.input = *input;
            use.isValid = input->isObject();
        }
        uses.append(use);
    }
    return uses;
}

QList<JSONValue> ClaudeMessage::contentForHistory() const
{
    qsizetype lastFallback = -1;
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (hasType(content.at(i), QStringLiteral("fallback")))
            lastFallback = i;
    }
    if (lastFallback < 0)
        return content;
    QList<JSONValue> kept;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const JSONValue& block = content.at(i);
        if (hasType(block, QStringLiteral("fallback")))
            continue;
        // Drops every fallback block and, before the last one, every block but text. For
        // [tool_use, fallback, text, fallback, tool_use], lastFallback is 3, so the result is
        // [text, tool_use].
        if (i < lastFallback && !hasType(block, QStringLiteral("text")))
            continue;
        kept.append(block);
    }
    return kept;
}
