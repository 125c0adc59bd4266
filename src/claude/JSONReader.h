#pragma once

#include "JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// A value that does not fit the record it is read into. The description names
// the place in the value ("sections[1].title") and what was wrong there.
class JSONDecodeError : public std::exception {
public:
    explicit JSONDecodeError(QString description) : description_(std::move(description)), utf8_(description_.toStdString()) {}
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString description_;
    std::string utf8_;
};

template <typename T>
struct JSONDecode;

namespace detail {
// Types for which a JSON null is a value rather than a missing one.
template <typename T>
constexpr bool jsonAcceptsNull = false;
template <typename T>
constexpr bool jsonAcceptsNull<std::optional<T>> = true;
template <>
constexpr bool jsonAcceptsNull<JSONValue> = true;
} // namespace detail

// Reads records from JSON the way Claude writes them: member keys in lower
// snake case are matched to field names in lower camel case ("related_terms"
// fills `relatedTerms`; a key without underscores matches the same name).
//
// A record type opts in with a static `fromJSON`:
//     static SearchPlan fromJSON(const JSONReader& json)
//     {
//         return {json.field<QStringList>("keywords"), json.optionalField<bool>("screenshotsOnly")};
//     }
class JSONReader {
public:
    explicit JSONReader(const JSONValue& value, QString path = {}) : value_(value), path_(std::move(path)) {}

    const JSONValue& value() const { return value_; }
    const QString& path() const { return path_; }

    // A required member: fails when it is absent or null or does not fit T.
    template <typename T>
    T field(const QString& name) const
    {
        const JSONValue* member = lookup(name);
        const QString at = memberPath(name);
        if (!member)
            throw JSONDecodeError(QStringLiteral("%1: the value is missing").arg(at));
        if (member->isNull() && !detail::jsonAcceptsNull<T>)
            throw JSONDecodeError(QStringLiteral("%1: expected %2, found null").arg(at, JSONDecode<T>::expected()));
        return JSONDecode<T>::decode(JSONReader(*member, at));
    }

    // An optional member: absent or null gives nothing; a value of the wrong
    // kind still fails.
    template <typename T>
    std::optional<T> optionalField(const QString& name) const
    {
        const JSONValue* member = lookup(name);
        if (!member || member->isNull())
            return std::nullopt;
        return JSONDecode<T>::decode(JSONReader(*member, memberPath(name)));
    }

    // A member with a default for absent or null.
    template <typename T>
    T fieldOr(const QString& name, T fallback) const
    {
        std::optional<T> value = optionalField<T>(name);
        return value ? std::move(*value) : std::move(fallback);
    }

    bool has(const QString& name) const { return lookup(name) != nullptr; }

    // This value read as T.
    template <typename T>
    T as() const
    {
        return JSONDecode<T>::decode(*this);
    }

    [[noreturn]] void fail(const QString& problem) const;
    [[noreturn]] void expected(const QString& what) const;
    void requireObject() const;

    // The lower-camel-case name of a lower-snake-case key: components after the
    // first are capitalised, leading and trailing underscores kept; a key
    // without inner underscores is returned unchanged.
    static QString camelCaseKey(const QString& key);
    // "null", "a number", "text" … for error descriptions.
    static QString describe(const JSONValue& value);
    // A number as JSON writes it.
    static QString describeNumber(double number);

private:
    const JSONValue* lookup(const QString& name) const;
    QString memberPath(const QString& name) const { return path_.isEmpty() ? name : path_ + QLatin1Char('.') + name; }

    const JSONValue& value_;
    QString path_;
};

// Decodes a whole value as T.
template <typename T>
T decodeJSON(const JSONValue& value)
{
    return JSONDecode<T>::decode(JSONReader(value));
}

// ---- Decoders of the field types ----------------------------------------

template <typename T>
    requires requires(const JSONReader& r) {
        { T::fromJSON(r) } -> std::same_as<T>;
    }
struct JSONDecode<T> {
    static QString expected() { return QStringLiteral("an object"); }
    static T decode(const JSONReader& reader)
    {
        reader.requireObject();
        return T::fromJSON(reader);
    }
};

template <>
struct JSONDecode<JSONValue> {
    static QString expected() { return QStringLiteral("a value"); }
    static JSONValue decode(const JSONReader& reader) { return reader.value(); }
};

template <>
struct JSONDecode<bool> {
    static QString expected() { return QStringLiteral("a Boolean"); }
    static bool decode(const JSONReader& reader)
    {
        if (auto b = reader.value().boolValue())
            return *b;
        reader.expected(expected());
    }
};

template <>
struct JSONDecode<QString> {
    static QString expected() { return QStringLiteral("text"); }
    static QString decode(const JSONReader& reader)
    {
        if (auto s = reader.value().stringValue())
            return *s;
        reader.expected(expected());
    }
};

template <std::floating_point F>
struct JSONDecode<F> {
    static QString expected() { return QStringLiteral("a number"); }
    static F decode(const JSONReader& reader)
    {
        auto d = reader.value().numberValue();
        if (!d)
            reader.expected(expected());
        if (std::isfinite(*d) && std::fabs(*d) > static_cast<double>(std::numeric_limits<F>::max()))
            reader.fail(QStringLiteral("the number %1 is out of range").arg(JSONReader::describeNumber(*d)));
        return static_cast<F>(*d);
    }
};

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct JSONDecode<I> {
    static QString expected() { return QStringLiteral("an integer"); }
    static I decode(const JSONReader& reader)
    {
        auto d = reader.value().numberValue();
        if (!d)
            reader.expected(expected());
        if (!std::isfinite(*d) || std::trunc(*d) != *d)
            reader.fail(QStringLiteral("expected an integer, found %1").arg(JSONReader::describeNumber(*d)));
        // Both bounds are exact in double for every integer width up to 64 bits:
        // min is a power of two, and max + 1 is one.
        const double lower = static_cast<double>(std::numeric_limits<I>::min());
        const double upperExclusive = 2.0 * (static_cast<double>(std::numeric_limits<I>::max() / 2 + 1));
        if (*d < lower || *d >= upperExclusive)
            reader.fail(QStringLiteral("the number %1 is out of range for an integer").arg(JSONReader::describeNumber(*d)));
        return static_cast<I>(*d);
    }
};

template <typename T>
struct JSONDecode<std::optional<T>> {
    static QString expected() { return JSONDecode<T>::expected(); }
    static std::optional<T> decode(const JSONReader& reader)
    {
        if (reader.value().isNull())
            return std::nullopt;
        return JSONDecode<T>::decode(reader);
    }
};

namespace detail {
template <typename List, typename Element>
List decodeJSONList(const JSONReader& reader)
{
    const JSONValue::Array* elements = reader.value().arrayValue();
    if (!elements)
        reader.expected(QStringLiteral("an array"));
    List list;
    list.reserve(static_cast<qsizetype>(elements->size()));
    for (std::size_t i = 0; i < elements->size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(reader.path()).arg(i);
        const JSONValue& element = (*elements)[i];
        if (element.isNull() && !jsonAcceptsNull<Element>)
            throw JSONDecodeError(QStringLiteral("%1: expected %2, found null").arg(at, JSONDecode<Element>::expected()));
        list.push_back(JSONDecode<Element>::decode(JSONReader(element, at)));
    }
    return list;
}
} // namespace detail

template <typename T>
struct JSONDecode<QList<T>> {
    static QString expected() { return QStringLiteral("an array"); }
    static QList<T> decode(const JSONReader& reader) { return detail::decodeJSONList<QList<T>, T>(reader); }
};

template <typename T>
struct JSONDecode<std::vector<T>> {
    static QString expected() { return QStringLiteral("an array"); }
    static std::vector<T> decode(const JSONReader& reader) { return detail::decodeJSONList<std::vector<T>, T>(reader); }
};
