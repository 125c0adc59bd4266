#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

// The syntax of a PDF file's objects, as far as reading its structure needs it.
namespace PdfSyntax {
// The classes of bytes of the format's syntax.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

inline bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Values nest no deeper than this: a file that does is no file to read cheaply.
constexpr int kDeepestNesting = 32;

// One PDF object as far as these reads need it.
struct Value {
    enum class Type { Null, Boolean, Number, Name, String, Array, Dictionary, Reference };
    Type type = Type::Null;
    double number = 0;
    bool integral = false;
    QByteArray text;
    // A dictionary's keys (without "/"), in the order of `items`.
    std::vector<QByteArray> keys;
    // An array's elements, or a dictionary's values.
    std::vector<Value> items;
    int64_t reference = 0;

    const Value* at(const char* key) const
    {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return &items[i];
        return nullptr;
    }
    std::optional<int64_t> integer() const
    {
        if (type != Type::Number || !integral)
            return std::nullopt;
        return int64_t(number);
    }
    bool isName(const char* name) const { return type == Type::Name && text == name; }
};

// Reads values from bytes, never past them.
class Parser {
public:
    Parser(const QByteArray& bytes, qsizetype at = 0) : bytes_(bytes), at_(at) {}

    qsizetype position() const { return at_; }
    void skipSpace();
    // Takes `word` when it comes next as a whole token.
    bool keyword(const char* word);
    std::optional<int64_t> unsignedInteger();
    std::optional<Value> value(int depth = 0);

private:
    Value name();
    std::optional<Value> literalString();
    std::optional<Value> hexString();
    std::optional<Value> dictionary(int depth);
    std::optional<Value> array(int depth);
    std::optional<Value> numberOrReference();

    const QByteArray& bytes_;
    qsizetype at_;
};
} // namespace PdfSyntax
