#include "JSONValue.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// Deeper nesting than any request or reply needs; guards the reader's stack.
constexpr int maxDepth = 512;

char16_t codePointOrderKey(char16_t unit)
{
    // Moves surrogates above the rest of the BMP so that UTF-16 units compare
    // in code-point order.
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

JSONValue::Object::const_iterator findMember(const JSONValue::Object& object, const QString& key)
{
    auto it = std::lower_bound(object.begin(), object.end(), key,
                               [](const JSONValue::Member& m, const QString& k) { return JSONValue::keyLess(m.first, k); });
    if (it != object.end() && it->first == key)
        return it;
    return object.end();
}

void insertMember(JSONValue::Object& object, QString key, JSONValue value)
{
    auto it = std::lower_bound(object.begin(), object.end(), key,
                               [](const JSONValue::Member& m, const QString& k) { return JSONValue::keyLess(m.first, k); });
    if (it != object.end() && it->first == key)
        it->second = std::move(value);
    else
        object.insert(it, JSONValue::Member(std::move(key), std::move(value)));
}

// ---- Reader -------------------------------------------------------------

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

class Reader {
public:
    explicit Reader(const QByteArray& text) : p_(text.constData()), begin_(text.constData()), end_(text.constData() + text.size()) {}

    JSONValue readDocument()
    {
        skipSpace();
        if (p_ == end_)
            fail("the text is empty");
        JSONValue value = readValue(0);
        skipSpace();
        if (p_ != end_)
            fail("unexpected text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw JSONError(QStringLiteral("The data isn't valid JSON: %1 (at byte %2).")
                            .arg(QString::fromLatin1(what))
                            .arg(p_ - begin_));
    }

    void skipSpace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    bool consume(const char* literal)
    {
        const char* q = p_;
        for (const char* l = literal; *l; ++l, ++q) {
            if (q == end_ || *q != *l)
                return false;
        }
        p_ = q;
        return true;
    }

    JSONValue readValue(int depth)
    {
        if (depth > maxDepth)
            fail("nested too deeply");
        if (p_ == end_)
            fail("the text ended early");
        switch (*p_) {
        case 'n':
            if (consume("null"))
                return JSONValue();
            fail("unexpected character");
        case 't':
            if (consume("true"))
                return JSONValue(true);
            fail("unexpected character");
        case 'f':
            if (consume("false"))
                return JSONValue(false);
            fail("unexpected character");
        case '"':
            return JSONValue(readString());
        case '[':
            return readArray(depth);
        case '{':
            return readObject(depth);
        default:
            if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))
                return JSONValue(readNumber());
            fail("unexpected character");
        }
    }

    JSONValue readArray(int depth)
    {
        ++p_; // [
        JSONValue::Array elements;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return JSONValue(std::move(elements));
        }
        for (;;) {
            skipSpace();
            elements.push_back(readValue(depth + 1));
            skipSpace();
            if (p_ == end_)
                fail("the text ended inside an array");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                return JSONValue(std::move(elements));
            }
            fail("expected ',' or ']'");
        }
    }

    JSONValue readObject(int depth)
    {
        ++p_; // {
        JSONValue::Object members;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return JSONValue::object(std::move(members));
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"')
                fail("expected a member name");
            QString key = readString();
            skipSpace();
            if (p_ == end_ || *p_ != ':')
                fail("expected ':'");
            ++p_;
            skipSpace();
            members.emplace_back(std::move(key), readValue(depth + 1));
            skipSpace();
            if (p_ == end_)
                fail("the text ended inside an object");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return JSONValue::object(std::move(members));
            }
            fail("expected ',' or '}'");
        }
    }

    int hexDigit(char c) const
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    char16_t readHex4()
    {
        if (end_ - p_ < 4)
            fail("the text ended inside an escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p_[i]);
            if (d < 0)
                fail("invalid \\u escape");
            value = value * 16 + static_cast<unsigned>(d);
        }
        p_ += 4;
        return static_cast<char16_t>(value);
    }

    QString readString()
    {
        ++p_; // opening quote
        QByteArray utf8; // raw UTF-8 runs; escapes are appended as UTF-8 too
        QString out;
        auto flush = [&] {
            if (!utf8.isEmpty()) {
                out += QString::fromUtf8(utf8); // invalid sequences become U+FFFD
                utf8.clear();
            }
        };
        for (;;) {
            if (p_ == end_)
                fail("the text ended inside a string");
            const char c = *p_;
            if (c == '"') {
                ++p_;
                flush();
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                fail("control character inside a string");
            if (c != '\\') {
                const char* run = p_;
                while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
                    ++p_;
                utf8.append(run, p_ - run);
                continue;
            }
            ++p_;
            if (p_ == end_)
                fail("the text ended inside an escape");
            const char e = *p_++;
            switch (e) {
            case '"': utf8.append('"'); break;
            case '\\': utf8.append('\\'); break;
            case '/': utf8.append('/'); break;
            case 'b': utf8.append('\b'); break;
            case 'f': utf8.append('\f'); break;
            case 'n': utf8.append('\n'); break;
            case 'r': utf8.append('\r'); break;
            case 't': utf8.append('\t'); break;
            case 'u': {
                flush();
                const char16_t unit = readHex4();
                if (QChar::isHighSurrogate(unit) && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                    const char* save = p_;
                    p_ += 2;
                    const char16_t low = readHex4();
                    if (QChar::isLowSurrogate(low)) {
                        out += QChar(unit);
                        out += QChar(low);
                        break;
                    }
                    p_ = save;
                }
                // A lone surrogate cannot be text; it becomes the replacement character.
                out += QChar::isSurrogate(unit) ? QChar(QChar::ReplacementCharacter) : QChar(unit);
                break;
            }
            default:
                fail("invalid escape");
            }
        }
    }

    double readNumber()
    {
        const char* start = p_;
        if (*p_ == '-')
            ++p_;
        if (p_ == end_)
            fail("invalid number");
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        } else {
            fail("invalid number");
        }
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9')
                fail("invalid number");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9')
                fail("invalid number");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        const std::string literal(start, p_);
        errno = 0;
        char* parsedEnd = nullptr;
        const double value = strtod_l(literal.c_str(), &parsedEnd, cLocale());
        if (errno == ERANGE && std::isinf(value)) {
            p_ = start;
            fail("number out of range");
        }
        // An underflow reads as the nearest representable value (0 or a subnormal).
        return value;
    }

    const char* p_;
    const char* begin_;
    const char* end_;
};

// ---- Writer -------------------------------------------------------------

void writeString(QByteArray& out, const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (u < 0x20) {
                out.append("\\u00");
                out.append(hex[u >> 4]);
                out.append(hex[u & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void writeNumber(QByteArray& out, double x)
{
    if (!std::isfinite(x))
        throw JSONError(QStringLiteral("JSON can't hold the number %1.").arg(x));
    std::array<char, 64> buffer{};
    std::to_chars_result result;
    if (std::nearbyint(x) == x && std::fabs(x) < 9007199254740992.0)
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<long long>(x));
    else
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x); // shortest round-trip form
    out.append(buffer.data(), result.ptr - buffer.data());
}

void writeValue(QByteArray& out, const JSONValue& value)
{
    switch (value.type()) {
    case JSONValue::Type::Null:
        out.append("null");
        break;
    case JSONValue::Type::Bool:
        out.append(*value.boolValue() ? "true" : "false");
        break;
    case JSONValue::Type::Number:
        writeNumber(out, *value.numberValue());
        break;
    case JSONValue::Type::String:
        writeString(out, *value.stringValue());
        break;
    case JSONValue::Type::Array: {
        out.append('[');
        bool first = true;
        for (const JSONValue& element : *value.arrayValue()) {
            if (!first)
                out.append(',');
            first = false;
            writeValue(out, element);
        }
        out.append(']');
        break;
    }
    case JSONValue::Type::Object: {
        out.append('{');
        bool first = true;
        for (const auto& [key, member] : *value.objectValue()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            writeValue(out, member);
        }
        out.append('}');
        break;
    }
    }
}

} // namespace

bool JSONValue::keyLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return codePointOrderKey(x) < codePointOrderKey(y);
    }
    return a.size() < b.size();
}

JSONValue JSONValue::object(std::initializer_list<Member> members)
{
    return object(std::vector<Member>(members));
}

JSONValue JSONValue::object(std::vector<Member> members)
{
    // Stable sort keeps equal keys in their given order, so the last one wins below.
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return keyLess(a.first, b.first); });
    Object unique;
    unique.reserve(members.size());
    for (Member& m : members) {
        if (!unique.empty() && unique.back().first == m.first)
            unique.back().second = std::move(m.second);
        else
            unique.push_back(std::move(m));
    }
    JSONValue value;
    value.storage_ = std::move(unique);
    return value;
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements)
{
    return JSONValue(Array(elements));
}

JSONValue JSONValue::stringArray(const QStringList& strings)
{
    Array elements;
    elements.reserve(static_cast<std::size_t>(strings.size()));
    for (const QString& s : strings)
        elements.emplace_back(s);
    return JSONValue(std::move(elements));
}

JSONValue JSONValue::parse(const QByteArray& utf8)
{
    return Reader(utf8).readDocument();
}

JSONValue JSONValue::parse(const QString& text)
{
    return parse(text.toUtf8());
}

QByteArray JSONValue::jsonData() const
{
    QByteArray out;
    writeValue(out, *this);
    return out;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (const bool* b = std::get_if<bool>(&storage_))
        return *b;
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const
{
    if (const double* d = std::get_if<double>(&storage_))
        return *d;
    return std::nullopt;
}

std::optional<QString> JSONValue::stringValue() const
{
    if (const QString* s = std::get_if<QString>(&storage_))
        return *s;
    return std::nullopt;
}

const JSONValue::Array* JSONValue::arrayValue() const
{
    return std::get_if<Array>(&storage_);
}

const JSONValue::Object* JSONValue::objectValue() const
{
    return std::get_if<Object>(&storage_);
}

const JSONValue* JSONValue::member(const QString& key) const
{
    const Object* object = objectValue();
    if (!object)
        return nullptr;
    auto it = findMember(*object, key);
    return it == object->end() ? nullptr : &it->second;
}

std::optional<QString> JSONValue::stringMember(const QString& key) const
{
    const JSONValue* m = member(key);
    return m ? m->stringValue() : std::nullopt;
}

std::optional<double> JSONValue::numberMember(const QString& key) const
{
    const JSONValue* m = member(key);
    return m ? m->numberValue() : std::nullopt;
}

const JSONValue* JSONValue::objectMember(const QString& key) const
{
    const JSONValue* m = member(key);
    return m && m->isObject() ? m : nullptr;
}

const JSONValue* JSONValue::arrayMember(const QString& key) const
{
    const JSONValue* m = member(key);
    return m && m->isArray() ? m : nullptr;
}

void JSONValue::set(const QString& key, JSONValue value)
{
    if (!isObject())
        storage_ = Object();
    insertMember(std::get<Object>(storage_), key, std::move(value));
}

bool JSONValue::remove(const QString& key)
{
    Object* object = std::get_if<Object>(&storage_);
    if (!object)
        return false;
    auto it = findMember(*object, key);
    if (it == object->end())
        return false;
    object->erase(it);
    return true;
}

void JSONValue::append(JSONValue value)
{
    if (!isArray())
        storage_ = Array();
    std::get<Array>(storage_).push_back(std::move(value));
}

std::size_t JSONValue::size() const
{
    if (const Array* a = arrayValue())
        return a->size();
    if (const Object* o = objectValue())
        return o->size();
    return 0;
}

bool operator==(const JSONValue& a, const JSONValue& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case JSONValue::Type::Null:
        return true;
    case JSONValue::Type::Bool:
        return *a.boolValue() == *b.boolValue();
    case JSONValue::Type::Number:
        return *a.numberValue() == *b.numberValue(); // 0 == -0, NaN equals nothing
    case JSONValue::Type::String:
        return std::get<QString>(a.storage_) == std::get<QString>(b.storage_);
    case JSONValue::Type::Array:
        return *a.arrayValue() == *b.arrayValue();
    case JSONValue::Type::Object:
        return *a.objectValue() == *b.objectValue();
    }
    return false;
}

std::size_t JSONValue::hash(std::size_t seed) const
{
    const std::size_t discriminator = storage_.index();
    switch (type()) {
    case Type::Null:
        return qHashMulti(seed, discriminator);
    case Type::Bool:
        return qHashMulti(seed, discriminator, *boolValue());
    case Type::Number: {
        double d = *numberValue();
        if (d == 0)
            d = 0; // -0 hashes like 0
        return qHashMulti(seed, discriminator, d);
    }
    case Type::String:
        return qHashMulti(seed, discriminator, std::get<QString>(storage_));
    case Type::Array: {
        std::size_t h = qHashMulti(seed, discriminator, arrayValue()->size());
        for (const JSONValue& element : *arrayValue())
            h = element.hash(h);
        return h;
    }
    case Type::Object: {
        // Each pair on its own, combined by exclusive or: independent of order.
        std::size_t combined = 0;
        for (const auto& [key, value] : *objectValue())
            combined ^= value.hash(qHash(key, 0));
        return qHashMulti(seed, discriminator, objectValue()->size(), combined);
    }
    }
    return seed;
}

std::size_t qHash(const JSONValue& value, std::size_t seed)
{
    return value.hash(seed);
}

JSONValue JSONValue::fromQJsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return JSONValue(value.toBool());
    case QJsonValue::Double:
        return JSONValue(value.toDouble());
    case QJsonValue::String:
        return JSONValue(value.toString());
    case QJsonValue::Array: {
        Array elements;
        for (const QJsonValue& element : value.toArray())
            elements.push_back(fromQJsonValue(element));
        return JSONValue(std::move(elements));
    }
    case QJsonValue::Object: {
        std::vector<Member> members;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            members.emplace_back(it.key(), fromQJsonValue(it.value()));
        return object(std::move(members));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return JSONValue();
}

QJsonValue JSONValue::toQJsonValue() const
{
    switch (type()) {
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return QJsonValue(*boolValue());
    case Type::Number:
        return QJsonValue(*numberValue());
    case Type::String:
        return QJsonValue(std::get<QString>(storage_));
    case Type::Array: {
        QJsonArray array;
        for (const JSONValue& element : *arrayValue())
            array.append(element.toQJsonValue());
        return array;
    }
    case Type::Object: {
        QJsonObject object;
        for (const auto& [key, value] : *objectValue())
            object.insert(key, value.toQJsonValue());
        return object;
    }
    }
    return QJsonValue(QJsonValue::Null);
}
