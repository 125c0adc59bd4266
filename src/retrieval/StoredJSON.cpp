#include "StoredJSON.h"

JSONValue StoredJSON::exactKeysOnly(const JSONValue& value)
{
    if (const JSONValue::Array* elements = value.arrayValue()) {
        JSONValue::Array kept;
        kept.reserve(elements->size());
        for (const JSONValue& element : *elements)
            kept.push_back(exactKeysOnly(element));
        return JSONValue(std::move(kept));
    }
    if (const JSONValue::Object* members = value.objectValue()) {
        std::vector<JSONValue::Member> kept;
        kept.reserve(members->size());
        for (const auto& [key, member] : *members) {
            // The reader matches a key through its camel-case form; a key that
            // is its own camel-case form can only match the field of that name.
            if (JSONReader::camelCaseKey(key) == key)
                kept.emplace_back(key, exactKeysOnly(member));
        }
        return JSONValue::object(std::move(kept));
    }
    return value;
}
