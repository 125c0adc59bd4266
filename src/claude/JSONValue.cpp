/*
 * Implements JSONValue, a variant holding null, bool, double, QString, an element vector or a
 * member vector kept sorted by keyLess. Reading hands the bytes to nlohmann's SAX parser, and
 * Builder assembles the events into nested values; if that fails, the text is tried once more with
 * ill-formed UTF-8 and lone surrogate escapes turned into U+FFFD. Writing converts the value into
 * nlohmann's ordered_json, keeping the sorted member order, and dumps it compactly. Member lookup
 * and insertion binary-search the sorted vector, so every path that builds an Object (object(),
 * set, Builder) must leave it sorted with unique keys.
 */
#include "JSONValue.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringEncoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Deeper nesting than any request or reply needs: values are destroyed and
// written recursively, so reading builds none deeper.
constexpr std::size_t maxDepth = 512;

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

// Binary search, so the object must be sorted by keyLess with unique keys; returns end() when the
// key is absent.
JSONValue::Object::const_iterator findMember(const JSONValue::Object& object, const QString& key)
{
    auto it = std::lower_bound(object.begin(), object.end(), key,
                               [](const JSONValue::Member& m, const QString& k) { return JSONValue::keyLess(m.first, k); });
    if (it != object.end() && it->first == key)
        return it;
    return object.end();
}

// Keeps the sorted, unique-key invariant: an existing key has its value replaced, and a new key
// goes in at its sorted place.
void insertMember(JSONValue::Object& object, QString key, JSONValue value)
{
    auto it = std::lower_bound(object.begin(), object.end(), key,
                               [](const JSONValue::Member& m, const QString& k) { return JSONValue::keyLess(m.first, k); });
    if (it != object.end() && it->first == key)
        it->second = std::move(value);
    else
        object.insert(it, JSONValue::Member(std::move(key), std::move(value)));
}

// ---- Reading --------------------------------------------------------------

// Builds values from the events of the library's parser, which keeps its own
// stack, so only the depth of the values built here needs a bound.
class Builder {
public:
    using Library = nlohmann::json;

    // Whether `text` was one JSON value; it is then in result(), else the
    // failure is in error().
    bool read(const QByteArray& text)
    {
        // The library calls the handler methods below by name, and a false return from any of them
        // ends the parse with read() returning false.
        return Library::sax_parse(text.constData(), text.constData() + text.size(), this);
    }
    JSONValue& result() { return result_; }
    const QString& error() const { return error_; }

    bool null() { return add(JSONValue()); }
    bool boolean(bool value) { return add(JSONValue(value)); }
    // Every number is held as a double; integers past 64 bits come as doubles already.
    bool number_integer(Library::number_integer_t value) { return add(JSONValue(value)); }
    // An unsigned value above 2^53 rounds when turned into a double, e.g. 9007199254740993 is held
    // as 9007199254740992.
    bool number_unsigned(Library::number_unsigned_t value) { return add(JSONValue(value)); }
    // The number's source text is ignored; only the library's double is kept.
    bool number_float(Library::number_float_t value, const std::string&) { return add(JSONValue(value)); }
    bool string(std::string& text) { return add(JSONValue(qtString(text))); }
    bool binary(Library::binary_t&) { return false; } // JSON text has none

    // The library's element-count hint is not used.
    bool start_object(std::size_t) { return open(true); }
    bool key(std::string& key)
    {
        // A key arrives only inside an object, so a frame is open; the key waits there until add()
        // pairs it with the next value.
        frames_.back().key = qtString(key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error)
    {
        // "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error …": the part after
        // the place.
        std::string_view what = error.what();
        if (const auto prefix = what.find("] "); prefix != std::string_view::npos)
            what.remove_prefix(prefix + 2);
        if (what.starts_with("parse error")) {
            if (const auto place = what.find(": "); place != std::string_view::npos)
                what.remove_prefix(place + 2);
        }
        QString description = QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size()));
        // The last token read can be a whole string of the reply.
        constexpr qsizetype longest = 160;
        // A 200-character description is cut to 160 characters plus "…", 161 in all.
        if (description.size() > longest)
            description = description.left(longest) + QChar(0x2026);
        // The position is the library's byte offset, giving e.g. "syntax error while parsing value
        // … (at byte 4)".
        error_ = QStringLiteral("%1 (at byte %2)").arg(description).arg(position);
        return false;
    }

private:
    // One open container. Arrays fill elements, objects fill members, and key holds the latest
    // object key until its value arrives.
    struct Frame {
        bool isObject = false;
        JSONValue::Array elements;
        std::vector<JSONValue::Member> members;
        QString key;
    };

    static QString qtString(const std::string& utf8)
    {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

    // With no open frame, the value is the whole document. Inside an object, the pending key is
    // moved into the member, which leaves it empty for the next one.
    bool add(JSONValue value)
    {
        if (frames_.empty()) {
            result_ = std::move(value);
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.isObject)
            frame.members.emplace_back(std::move(frame.key), std::move(value));
        else
            frame.elements.push_back(std::move(value));
        return true;
    }

    // The check comes before the push, so with maxDepth 512 a 513th container still opens and the
    // 514th is refused.
    bool open(bool isObject)
    {
        if (frames_.size() > maxDepth) {
            error_ = QStringLiteral("nested too deeply");
            return false;
        }
        frames_.emplace_back().isObject = isObject;
        return true;
    }

    bool close()
    {
        // The frame is moved out before the pop so its contents survive; add() then attaches the
        // finished container to its parent, or makes it the result.
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        // Members are in text order and may repeat a key; object() sorts them stably and keeps the
        // last value of each key.
        return add(frame.isObject ? JSONValue::object(std::move(frame.members))
                                  : JSONValue(std::move(frame.elements)));
    }

    std::vector<Frame> frames_;
    JSONValue result_;
    QString error_;
};

// Reads exactly four hex digits starting at `at`, e.g. "00e9" gives 233. Returns -1 when fewer
// than four bytes remain or any byte isn't a hex digit.
int hexValue(const QByteArray& text, qsizetype at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const char c = text.at(i);
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The text with what the library refuses inside strings but we read as
// U+FFFD: ill-formed UTF-8 and "\u" escapes of lone surrogates.
QByteArray withReplacementCharacters(const QByteArray& text)
{
    // QString::fromUtf8 replaces ill-formed byte sequences with U+FFFD, so converting back yields
    // well-formed UTF-8.
    QByteArray out = QString::fromUtf8(text).toUtf8();
    const auto isHigh = [](int unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    // A backslash outside a string fails the parse anyway, so escapes need no
    // string tracking; each one is stepped over whole.
    for (qsizetype i = 0; i + 1 < out.size(); ++i) {
        if (out.at(i) != '\\')
            continue;
        const int unit = out.at(i + 1) == 'u' ? hexValue(out, i + 2) : -1;
        if (unit < 0 || (!isHigh(unit) && !isLow(unit))) {
            ++i;
            continue;
        }
        if (isHigh(unit) && out.mid(i + 6, 2) == "\\u" && isLow(hexValue(out, i + 8))) {
            i += 11;
            continue;
        }
        out.replace(i, 6, "\\ufffd");
        i += 5;
    }
    return out;
}

// ---- Writing --------------------------------------------------------------

// The library's value keeping members in the order given: ours are sorted already.
using Written = nlohmann::ordered_json;

// UTF-8 straight into the string the library keeps, without a QByteArray between.
std::string utf8String(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace gives an upper bound; the resize below trims the string to the bytes actually
    // written.
    std::string out(static_cast<std::size_t>(encoder.requiredSpace(text.size())), '\0');
    out.resize(static_cast<std::size_t>(encoder.appendToBuffer(out.data(), text) - out.data()));
    return out;
}

Written libraryValue(const JSONValue& value)
{
    switch (value.type()) {
    case JSONValue::Type::Null:
        return nullptr;
    case JSONValue::Type::Bool:
        return *value.boolValue();
    case JSONValue::Type::Number: {
        const double x = *value.numberValue();
        // This JSONError is not a library exception, so it passes through jsonData's catch
        // unchanged.
        if (!std::isfinite(x))
            throw JSONError(QStringLiteral("JSON can't hold the number %1.").arg(x));
        // Whole numbers that a double holds exactly are written as integers
        // ("4000", and "0" for -0); the others in the shortest form that reads back.
        if (std::nearbyint(x) == x && std::fabs(x) < 9007199254740992.0)
            return static_cast<std::int64_t>(x);
        return x;
    }
    case JSONValue::Type::String:
        return utf8String(*value.stringValue());
    case JSONValue::Type::Array: {
        Written array = Written::array();
        auto& elements = array.get_ref<Written::array_t&>();
        elements.reserve(value.size());
        for (const JSONValue& element : *value.arrayValue())
            elements.push_back(libraryValue(element));
        return array;
    }
    case JSONValue::Type::Object: {
        Written object = Written::object();
        // Appended as they come: keys are unique, so the map's search for an equal key is not needed.
        auto& members = static_cast<Written::object_t::Container&>(object.get_ref<Written::object_t&>());
        // Members are already sorted and unique, so the written order is keyLess order.
        members.reserve(value.size());
        for (const auto& [key, member] : *value.objectValue())
            members.emplace_back(utf8String(key), libraryValue(member));
        return object;
    }
    }
    // Reached only if the type is none of the cases above.
    return nullptr;
}

} // namespace

// The first differing UTF-16 unit decides, compared through codePointOrderKey; when one key is a
// prefix of the other, the shorter sorts first, e.g. "a" before "ab".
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

// Example: ("b",1), ("a",2), ("b",3) sorts to a:2, b:1, b:3, and the loop below leaves a:2, b:3.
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
    // No constructor takes an Object, so the sorted vector is stored directly.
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
    const auto fail = [](const QString& why) {
        return JSONError(QStringLiteral("The data isn't valid JSON: %1.").arg(why));
    };
    // Reported in the same form as Builder's errors.
    if (utf8.startsWith("\xEF\xBB\xBF")) // the library would skip a byte-order mark
        throw fail(QStringLiteral("unexpected byte-order mark (at byte 0)"));
    Builder builder;
    if (builder.read(utf8))
        return std::move(builder.result());
    // The library refuses ill-formed UTF-8 and lone surrogates, which we read
    // as U+FFFD: text that has any is read once more with them replaced.
    const QByteArray repaired = withReplacementCharacters(utf8);
    // If the repair changed nothing, the failure had another cause, so the first error is the one
    // reported.
    if (repaired == utf8)
        throw fail(builder.error());
    Builder again;
    if (again.read(repaired))
        return std::move(again.result());
    // Byte positions in this error refer to the repaired text, which can be longer than the input:
    // each ill-formed byte becomes the three bytes of U+FFFD.
    throw fail(again.error());
}

JSONValue JSONValue::parse(const QString& text)
{
    return parse(text.toUtf8());
}

QByteArray JSONValue::jsonData() const
{
    try {
        // An indent of -1 gives compact output, and ensure_ascii false keeps non-ASCII characters
        // as raw UTF-8. The strict handler throws on invalid UTF-8 in a string, and the catch
        // below turns that into JSONError.
        return QByteArray::fromStdString(
            libraryValue(*this).dump(-1, ' ', false, Written::error_handler_t::strict));
    } catch (const nlohmann::json::exception& error) {
        throw JSONError(
            QStringLiteral("The value can't be written as JSON: %1").arg(QString::fromUtf8(error.what())));
    }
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

// The pointer refers into storage_ and stays valid only until this value is changed or destroyed.
const JSONValue::Array* JSONValue::arrayValue() const
{
    return std::get_if<Array>(&storage_);
}

const JSONValue::Object* JSONValue::objectValue() const
{
    return std::get_if<Object>(&storage_);
}

// Uses findMember's binary search, so lookup is logarithmic in the member count.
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

// Any non-object value, e.g. an array or number, is discarded and replaced by an empty object
// before the member is inserted.
void JSONValue::set(const QString& key, JSONValue value)
{
    if (!isObject())
        storage_ = Object();
    insertMember(std::get<Object>(storage_), key, std::move(value));
}

// Returns false for a non-object or a missing key; erase keeps the remaining members sorted.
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

// Any non-array value, e.g. an object, is discarded before the element is appended.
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
        // Both objects are sorted and hold unique keys, so an element-wise comparison is
        // independent of the order in which members were set.
        return *a.objectValue() == *b.objectValue();
    }
    return false;
}

std::size_t JSONValue::hash(std::size_t seed) const
{
    // The variant index is mixed in so that values of different types, such as null and false,
    // hash apart.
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

// Qt already holds numbers as doubles; an Undefined value becomes null.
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
        // object() sorts the keys into keyLess order whatever order QJsonObject iterates them in.
        return object(std::move(members));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return JSONValue();
}

// The conversion recurses through arrays and objects, mirroring fromQJsonValue case by case.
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
