#pragma once

#include "claude/JSONReader.h"
#include "claude/JSONValue.h"

#include <QByteArray>

// The JSON kept in the meeting tables' columns. Its keys are the field names
// themselves, while the reader used for Claude's replies also takes a key in
// snake case for a field ("action_items" for `actionItems`); stored text is
// read with those keys left out, so only the exact names count there.
namespace StoredJSON {

// `value` without the object members, at any depth, whose key the reader
// would take for another name.
JSONValue exactKeysOnly(const JSONValue& value);

// Reads stored text as T, or throws JSONDecodeError (text that is not JSON
// included).
template <typename T> T decode(const QByteArray& utf8)
{
    JSONValue value;
    try {
        value = JSONValue::parse(utf8);
    } catch (const JSONError& error) {
        throw JSONDecodeError(error.errorDescription());
    }
    return decodeJSON<T>(exactKeysOnly(value));
}

} // namespace StoredJSON
