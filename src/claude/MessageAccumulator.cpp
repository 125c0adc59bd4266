/*
 * Folds the server-sent events of one streamed reply, passed to apply one by one in arrival order,
 * into a header (id, model, usage, stop reason and details) and a map of content blocks keyed by
 * the event's index. Each block keeps its start event unchanged and gathers the pieces of its
 * deltas beside it. Block::contentJSON turns one block back into the form of a one-shot reply.
 * finish assembles those blocks in index order under the header and may be called at any point,
 * complete or not. An "error" event is turned into a thrown ClaudeError.
 */
#include "MessageAccumulator.h"

#include "ClaudeError.h"

#include <cmath>

namespace {

const QString typeKey = QStringLiteral("type");

// The block index of a block event; nothing when absent, not a number, not
// finite or outside the 64-bit range. Fractions are truncated toward zero.
std::optional<qint64> blockIndex(const JSONValue& event)
{
    const auto index = event.numberMember(QStringLiteral("index"));
    if (!index || !std::isfinite(*index))
        return std::nullopt;
    // Truncation goes toward zero: 2.9 gives 2 and -1.5 gives -1, while 1e19 is refused by the
    // range check below.
    const double truncated = std::trunc(*index);
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    // The range check above keeps this cast defined.
    return static_cast<qint64>(truncated);
}

} // namespace

std::optional<StreamUpdate> MessageAccumulator::apply(const JSONValue& event)
{
    // Non-objects and empty objects are dropped before any member is read.
    if (!event.isObject() || event.size() == 0)
        return std::nullopt;
    const auto type = event.stringMember(typeKey);
    if (!type)
        return std::nullopt;

    if (*type == QStringLiteral("message_start")) {
        const JSONValue* start = event.member(QStringLiteral("message"));
        // Without a "message" member the header is read from an empty object, so id, model and
        // usage take whatever ClaudeMessage::fromJSON gives for it.
        const ClaudeMessage header = ClaudeMessage::fromJSON(start ? *start : JSONValue::object());
        // Only these three fields are taken here; the stop reason and stop details arrive later in
        // "message_delta".
        message_.id = header.id;
        message_.model = header.model;
        message_.usage = header.usage;
        started_ = true;
        return std::nullopt;
    }

    if (*type == QStringLiteral("content_block_start")) {
        const auto index = blockIndex(event);
        if (!index)
            return std::nullopt;
        const JSONValue* contentBlock = event.member(QStringLiteral("content_block"));
        if (!contentBlock)
            return std::nullopt;
        Block block;
        block.start = *contentBlock;
        block.text = contentBlock->stringMember(QStringLiteral("text")).value_or(QString());
        block.thinking = contentBlock->stringMember(QStringLiteral("thinking")).value_or(QString());
        block.signature = contentBlock->stringMember(QStringLiteral("signature"));
        // A second start at the same index replaces the earlier block and all the deltas it had
        // gathered.
        blocks_[*index] = block;
        const auto blockType = contentBlock->stringMember(typeKey);
        // An absent block type matches none of these, so such a block is stored but reported to no
        // one.
        if (blockType == QStringLiteral("thinking") || blockType == QStringLiteral("redacted_thinking"))
            return StreamUpdate::thinking();
        if (blockType == QStringLiteral("tool_use"))
            return StreamUpdate::toolUse(contentBlock->stringMember(QStringLiteral("name")).value_or(QString()));
        return std::nullopt;
    }

    if (*type == QStringLiteral("content_block_delta")) {
        const auto index = blockIndex(event);
        if (!index)
            return std::nullopt;
        const JSONValue* delta = event.member(QStringLiteral("delta"));
        auto found = blocks_.find(*index);
        // A delta for an index that never had a start event is dropped, since there is no block to
        // add it to.
        if (!delta || found == blocks_.end())
            return std::nullopt;
        Block& block = found->second;
        const auto deltaType = delta->stringMember(typeKey);
        if (!deltaType)
            return std::nullopt;
        if (*deltaType == QStringLiteral("text_delta")) {
            const QString text = delta->stringMember(QStringLiteral("text")).value_or(QString());
            // The text is appended even when empty; only a non-empty piece is reported, as
            // TextDelta requires.
            block.text += text;
            if (text.isEmpty())
                return std::nullopt;
            return StreamUpdate::textDelta(text);
        }
        if (*deltaType == QStringLiteral("thinking_delta")) {
            block.thinking += delta->stringMember(QStringLiteral("thinking")).value_or(QString());
        } else if (*deltaType == QStringLiteral("signature_delta")) {
            // A signature the start event did not give is treated as empty here, so an absent
            // signature followed by the delta "ab" becomes "ab".
            block.signature = block.signature.value_or(QString()) + delta->stringMember(QStringLiteral("signature")).value_or(QString());
        } else if (*deltaType == QStringLiteral("input_json_delta")) {
            block.partialJSON += delta->stringMember(QStringLiteral("partial_json")).value_or(QString());
        } else if (*deltaType == QStringLiteral("citations_delta")) {
            // Citations are kept in arrival order; a delta without a "citation" member adds
            // nothing.
            if (const JSONValue* citation = delta->member(QStringLiteral("citation")))
                block.citations.append(*citation);
        }
        // Only text deltas are passed on at once; the other known kinds are only stored, and
        // unknown kinds are ignored.
        return std::nullopt;
    }

    if (*type == QStringLiteral("message_delta")) {
        if (const JSONValue* delta = event.member(QStringLiteral("delta"))) {
            // Each member overwrites the stored one only when present, so a later event that lacks
            // it keeps the earlier value; a null stop_details is skipped.
            if (const auto stopReason = delta->stringMember(QStringLiteral("stop_reason")))
                message_.stopReason = stopReason;
            if (const JSONValue* details = delta->member(QStringLiteral("stop_details")); details && !details->isNull())
                message_.stopDetails = *details;
        }
        if (const JSONValue* usage = event.member(QStringLiteral("usage"))) {
            // Kept apart from the header usage and merged into it by finish; a later count
            // replaces an earlier one.
            if (const auto tokens = usage->numberMember(QStringLiteral("output_tokens")))
                outputTokens_ = tokens;
        }
        return std::nullopt;
    }

    if (*type == QStringLiteral("message_stop")) {
        // Only a flag: events after it are still applied.
        complete_ = true;
        return std::nullopt;
    }

    if (*type == QStringLiteral("error")) {
        const JSONValue* error = event.member(QStringLiteral("error"));
        // An error event without an "error" member still throws, with status 500.
        if (!error)
            throw ClaudeError::http(500, std::nullopt, QStringLiteral("Stream error"));
        const auto errorType = error->stringMember(typeKey);
        // The error type chooses the status: "overloaded_error" gives 529, "rate_limit_error"
        // gives 429, and any other type, or none, gives 500.
        int status = 500;
        if (errorType == QStringLiteral("overloaded_error"))
            status = 529;
        else if (errorType == QStringLiteral("rate_limit_error"))
            status = 429;
        throw ClaudeError::http(status, errorType, error->stringMember(QStringLiteral("message")).value_or(QStringLiteral("Stream error")));
    }

    return std::nullopt;
}

ClaudeMessage MessageAccumulator::finish() const
{
    ClaudeMessage result;
    result.id = message_.id;
    result.model = message_.model;
    result.stopReason = message_.stopReason;
    result.stopDetails = message_.stopDetails;
    // std::map walks its keys in ascending order, so blocks started at indices 2 and then 0 come
    // out as 0 and then 2, whatever order they arrived in.
    for (const auto& [index, block] : blocks_)
        result.content.append(block.contentJSON());
    if (outputTokens_) {
        // The start event's usage is the base and only output_tokens is replaced: {input_tokens:
        // 10, output_tokens: 1} with a count of 42 becomes {input_tokens: 10, output_tokens: 42}.
        // If that usage is missing or not an object, the result holds output_tokens alone.
        JSONValue usage = message_.usage && message_.usage->isObject() ? *message_.usage : JSONValue::object();
        usage.set(QStringLiteral("output_tokens"), *outputTokens_);
        result.usage = usage;
    } else {
        result.usage = message_.usage;
    }
    return result;
}

bool MessageAccumulator::hasReadableBlocks() const
{
    // With no blocks at all the answer is true.
    for (const auto& [index, block] : blocks_)
        if (!block.start.isObject() || !block.start.stringMember(typeKey))
            return false;
    return true;
}

JSONValue MessageAccumulator::Block::contentJSON() const
{
    const auto type = start.stringMember(typeKey);
    // A start with no string type, a non-object included, is returned exactly as it came.
    if (!type)
        return start;
    if (*type == QStringLiteral("text")) {
        // Only the type, the gathered text and any citations from deltas are kept; other members
        // of the start event are not carried over.
        JSONValue content = JSONValue::object({{typeKey, QStringLiteral("text")}, {QStringLiteral("text"), text}});
        if (!citations.isEmpty())
            content.set(QStringLiteral("citations"), JSONValue::Array(citations.begin(), citations.end()));
        return content;
    }
    if (*type == QStringLiteral("thinking")) {
        JSONValue content = JSONValue::object({{typeKey, QStringLiteral("thinking")}, {QStringLiteral("thinking"), thinking}});
        // The signature appears only when the start event or a signature delta gave one.
        if (signature)
            content.set(QStringLiteral("signature"), *signature);
        return content;
    }
    if (*type == QStringLiteral("tool_use")) {
        const QString trimmed = partialJSON.trimmed();
        JSONValue input;
        // Without input JSON deltas, or with only white space, the start event's own input is
        // used, or an empty object when it has none.
        if (trimmed.isEmpty()) {
            const JSONValue* startInput = start.member(QStringLiteral("input"));
            input = startInput ? *startInput : JSONValue::object();
        } else {
            try {
                input = JSONValue::parse(trimmed);
            } catch (const JSONError&) {
                // Kept as the text that came: whoever runs the tool answers an input that is no object.
                input = JSONValue(trimmed);
            }
        }
        // A missing id or name becomes an empty string, so every tool-use block has all four
        // members.
        const JSONValue* id = start.member(QStringLiteral("id"));
        const JSONValue* name = start.member(QStringLiteral("name"));
        return JSONValue::object({
            {typeKey, QStringLiteral("tool_use")},
            {QStringLiteral("id"), id ? *id : JSONValue(QString())},
            {QStringLiteral("name"), name ? *name : JSONValue(QString())},
            {QStringLiteral("input"), input},
        });
    }
    // Any other type, redacted_thinking among them, is returned as its start event gave it, and
    // any deltas sent to it have no effect here.
    return start;
}
