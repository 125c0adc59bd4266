/*
 * Backs JSONReader's errors and member lookup: failures are thrown as JSONDecodeError prefixed
 * with the reader's path, and a member is found by turning each key of the object into lower camel
 * case and comparing it with the field name.
 */
#include "JSONReader.h"

void JSONReader::fail(const QString& problem) const
{
    // At the root the problem stands alone; deeper it reads like "sections[1].title: expected
    // text, found null".
    throw JSONDecodeError(path_.isEmpty() ? problem : path_ + QStringLiteral(": ") + problem);
}

void JSONReader::expected(const QString& what) const
{
    fail(QStringLiteral("expected %1, found %2").arg(what, describe(value_)));
}

void JSONReader::requireObject() const
{
    if (!value_.isObject())
        expected(QStringLiteral("an object"));
}

QString JSONReader::describe(const JSONValue& value)
{
    switch (value.type()) {
    case JSONValue::Type::Null:
        return QStringLiteral("null");
    case JSONValue::Type::Bool:
        return QStringLiteral("a Boolean");
    case JSONValue::Type::Number:
        return QStringLiteral("a number");
    case JSONValue::Type::String:
        return QStringLiteral("text");
    case JSONValue::Type::Array:
        return QStringLiteral("an array");
    case JSONValue::Type::Object:
        return QStringLiteral("an object");
    }
    return QString();
}

QString JSONReader::describeNumber(double number)
{
    // Falls back to Qt's formatting when JSONValue cannot write the number.
    try {
        return QString::fromUtf8(JSONValue(number).jsonData());
    } catch (const JSONError&) {
        return QString::number(number);
    }
}

QString JSONReader::camelCaseKey(const QString& key)
{
    qsizetype first = 0;
    while (first < key.size() && key.at(first) == QLatin1Char('_'))
        ++first;
    // An empty key, or one of only underscores, is returned as it is.
    if (first == key.size())
        return key; // only underscores, or empty
    qsizetype last = key.size() - 1;
    while (last > first && key.at(last) == QLatin1Char('_'))
        --last;
    const QString core = key.mid(first, last - first + 1);
    // SkipEmptyParts merges doubled underscores: "_related__terms_" gives core "related__terms",
    // parts "related" and "terms", and the result "_relatedTerms_".
    const QStringList parts = core.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // A single component is returned unchanged, case included, so "Keywords" matches only
    // "Keywords".
    if (parts.size() <= 1)
        return key;
    QString joined = parts.first().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        // Every component's rest is lowered: "FOO_BAR" becomes "fooBar".
        joined += part.left(1).toUpper() + part.mid(1).toLower();
    }
    return key.left(first) + joined + key.mid(last + 1);
}

const JSONValue* JSONReader::lookup(const QString& name) const
{
    const JSONValue::Object* object = value_.objectValue();
    // A value that is not an object fails here, so has() throws on it too rather than answering
    // false.
    if (!object)
        expected(QStringLiteral("an object"));
    // A linear scan; when two keys map to the same name, the first in the object's iteration order
    // wins.
    for (const auto& [key, member] : *object) {
        if (camelCaseKey(key) == name)
            return &member;
    }
    return nullptr;
}
