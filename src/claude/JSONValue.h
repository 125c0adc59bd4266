#pragma once

#include "platform/UserError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// A failure to read or write JSON text: the text is not JSON, or a value holds
// a number JSON cannot express.
class JSONError : public UserError {
public:
    using UserError::UserError;
};

// The one in-memory form of JSON: every request body, reply, streamed event,
// tool definition and output schema. A plain value: copies are independent.
// Numbers are always doubles; object members are kept sorted by key in
// code-point order (the byte order of their UTF-8), which is also the order in
// which they are written.
class JSONValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JSONValue>;
    using Member = std::pair<QString, JSONValue>;
    using Object = std::vector<Member>;

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : storage_(value) {}
    template <typename N>
        requires(std::is_arithmetic_v<N> && !std::same_as<N, bool>)
    JSONValue(N number) : storage_(static_cast<double>(number))
    {
    }
    JSONValue(const char* utf8) : storage_(QString::fromUtf8(utf8)) {}
    JSONValue(const QString& text) : storage_(text) {}
    JSONValue(QString&& text) : storage_(std::move(text)) {}
    JSONValue(Array elements) : storage_(std::move(elements)) {}

    // An object from key-value pairs; a repeated key keeps its last value.
    static JSONValue object(std::initializer_list<Member> members = {});
    static JSONValue object(std::vector<Member> members);
    static JSONValue array(std::initializer_list<JSONValue> elements = {});
    static JSONValue stringArray(const QStringList& strings);

    // Reads JSON text (any value at the top level, scalars included).
    // Throws JSONError when the text is empty or not JSON.
    static JSONValue parse(const QByteArray& utf8);
    static JSONValue parse(const QString& text);

    // Compact JSON in UTF-8, keys sorted at every depth, "/" unescaped.
    // Throws JSONError when a number is NaN or infinite.
    QByteArray jsonData() const;

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // The payload when the value is of that case, else nothing.
    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    std::optional<QString> stringValue() const;
    const Array* arrayValue() const;
    const Object* objectValue() const;

    // Member lookup: the member when this is an object holding `key`, else null
    // pointer. Never fails.
    const JSONValue* member(const QString& key) const;
    // The member when it exists and is of that case.
    std::optional<QString> stringMember(const QString& key) const;
    std::optional<double> numberMember(const QString& key) const;
    const JSONValue* objectMember(const QString& key) const;
    const JSONValue* arrayMember(const QString& key) const;

    // Sets a member (a value that is not an object becomes an empty object first).
    void set(const QString& key, JSONValue value);
    bool remove(const QString& key);
    // Appends an element (a value that is not an array becomes an empty array first).
    void append(JSONValue value);
    // Elements of an array or members of an object; 0 for other cases.
    std::size_t size() const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);

    // Equal values hash equally: -0 like 0, objects whatever the insertion order.
    std::size_t hash(std::size_t seed = 0) const;

    // Interchange with Qt's JSON types (models that store JSON in the database).
    static JSONValue fromQJsonValue(const QJsonValue& value);
    QJsonValue toQJsonValue() const;

    // Whether a sorts before b in code-point order (UTF-8 byte order).
    static bool keyLess(const QString& a, const QString& b);

private:
    std::variant<std::monostate, bool, double, QString, Array, Object> storage_;
};

std::size_t qHash(const JSONValue& value, std::size_t seed = 0);

template <>
struct std::hash<JSONValue> {
    std::size_t operator()(const JSONValue& value) const { return value.hash(); }
};

Q_DECLARE_METATYPE(JSONValue)
