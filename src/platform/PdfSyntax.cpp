/*
 * Parses PDF values out of a byte array with a cursor, at_, that each reader moves past what it
 * took. value() picks a name, string, dictionary, array, number or keyword from the first byte,
 * recursing for dictionaries and arrays up to a depth bound. Whitespace and % comments are skipped
 * before each token. A failed parse gives none, which objectAt takes for a window cut too short.
 */
#include "PdfSyntax.h"

#include <cstring>

namespace PdfSyntax {

void Parser::skipSpace()
{
    while (at_ < bytes_.size()) {
        const char c = bytes_[at_];
        if (isSpace(c)) {
            ++at_;
        } else if (c == '%') {
            // A comment runs to the next CR or LF, which the loop then skips as space.
            while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r')
                ++at_;
        } else {
            break;
        }
    }
}

bool Parser::keyword(const char* word)
{
    skipSpace();
    const qsizetype length = qsizetype(std::strlen(word));
    // The word must be followed by the end of the data, a space or a delimiter, so "trailer" does
    // not match "trailers"; on failure the cursor stays before the word.
    if (at_ + length > bytes_.size() || std::memcmp(bytes_.constData() + at_, word, size_t(length)) != 0)
        return false;
    const qsizetype end = at_ + length;
    if (end < bytes_.size() && !isSpace(bytes_[end]) && !isDelimiter(bytes_[end]))
        return false;
    at_ = end;
    return true;
}

std::optional<int64_t> Parser::unsignedInteger()
{
    skipSpace();
    qsizetype end = at_;
    // At most 18 digits are read, so the value fits in 64 bits; a longer run of digits fails the
    // whole number instead of splitting it.
    while (end < bytes_.size() && isDigit(bytes_[end]) && end - at_ < 18)
        ++end;
    if (end == at_ || (end < bytes_.size() && isDigit(bytes_[end])))
        return std::nullopt;
    const int64_t value = bytes_.mid(at_, end - at_).toLongLong();
    at_ = end;
    return value;
}

std::optional<Value> Parser::value(int depth)
{
    if (depth > kDeepestNesting)
        return std::nullopt;
    skipSpace();
    if (at_ >= bytes_.size())
        return std::nullopt;
    const char c = bytes_[at_];
    if (c == '/')
        return name();
    if (c == '(')
        return literalString();
    if (c == '<' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '<')
        return dictionary(depth);
    if (c == '<')
        return hexString();
    if (c == '[')
        return array(depth);
    if (isDigit(c) || c == '+' || c == '-' || c == '.')
        return numberOrReference();
    Value simple;
    if (keyword("true") || keyword("false")) {
        simple.type = Value::Type::Boolean;
        // The keyword has just been consumed, so two bytes back is 'u' in "true" and 's' in
        // "false".
        simple.number = bytes_[at_ - 2] == 'u' ? 1 : 0; // "true" or "false"
        return simple;
    }
    // null leaves the default Value as it is.
    if (keyword("null"))
        return simple;
    return std::nullopt;
}

Value Parser::name()
{
    // The text drops the slash and keeps any # escapes undecoded.
    qsizetype end = at_ + 1;
    while (end < bytes_.size() && !isSpace(bytes_[end]) && !isDelimiter(bytes_[end]))
        ++end;
    Value v;
    v.type = Value::Type::Name;
    v.text = bytes_.mid(at_ + 1, end - at_ - 1);
    at_ = end;
    return v;
}

std::optional<Value> Parser::literalString()
{
    // Counts nesting, since balanced parentheses may appear unescaped inside; a backslash skips
    // the byte after it, and the text keeps its escapes as written.
    int open = 0;
    for (qsizetype i = at_; i < bytes_.size(); ++i) {
        const char c = bytes_[i];
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++open;
        } else if (c == ')' && --open == 0) {
            Value v;
            v.type = Value::Type::String;
            v.text = bytes_.mid(at_ + 1, i - at_ - 1);
            at_ = i + 1;
            return v;
        }
    }
    return std::nullopt;
}

std::optional<Value> Parser::hexString()
{
    // Ends at the first '>', and the hex digits between are decoded.
    const qsizetype end = bytes_.indexOf('>', at_);
    if (end < 0)
        return std::nullopt;
    Value v;
    v.type = Value::Type::String;
    v.text = QByteArray::fromHex(bytes_.mid(at_ + 1, end - at_ - 1));
    at_ = end + 1;
    return v;
}

std::optional<Value> Parser::dictionary(int depth)
{
    at_ += 2;
    Value v;
    v.type = Value::Type::Dictionary;
    for (;;) {
        skipSpace();
        if (at_ + 1 < bytes_.size() && bytes_[at_] == '>' && bytes_[at_ + 1] == '>') {
            at_ += 2;
            return v;
        }
        if (at_ >= bytes_.size() || bytes_[at_] != '/')
            return std::nullopt;
        Value key = name();
        std::optional<Value> item = value(depth + 1);
        if (!item)
            return std::nullopt;
        // Keys and items are parallel vectors in file order; a repeated key is stored twice.
        v.keys.push_back(std::move(key.text));
        v.items.push_back(std::move(*item));
    }
}

std::optional<Value> Parser::array(int depth)
{
    ++at_;
    Value v;
    v.type = Value::Type::Array;
    for (;;) {
        skipSpace();
        if (at_ < bytes_.size() && bytes_[at_] == ']') {
            ++at_;
            return v;
        }
        std::optional<Value> item = value(depth + 1);
        if (!item)
            return std::nullopt;
        v.items.push_back(std::move(*item));
    }
}

std::optional<Value> Parser::numberOrReference()
{
    qsizetype end = at_;
    if (bytes_[end] == '+' || bytes_[end] == '-')
        ++end;
    bool integral = true;
    // Takes a sign, then digits and dots; any dot makes the number real.
    while (end < bytes_.size() && (isDigit(bytes_[end]) || bytes_[end] == '.')) {
        if (bytes_[end] == '.')
            integral = false;
        ++end;
    }
    bool ok = false;
    const double number = bytes_.mid(at_, end - at_).toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    Value v;
    v.type = Value::Type::Number;
    v.number = number;
    // Integral only below 9e15, where a double still holds every integer exactly.
    v.integral = integral && std::fabs(number) < 9e15;
    at_ = end;
    if (!v.integral || number < 0)
        return v;
    // "12 0 R" is a reference to object 12.
    const qsizetype after = at_;
    // Tries for a generation and R; without them the cursor goes back, so "12 0" stays two
    // numbers.
    if (unsignedInteger() && keyword("R")) {
        v.type = Value::Type::Reference;
        v.reference = int64_t(number);
        return v;
    }
    at_ = after;
    return v;
}

} // namespace PdfSyntax
