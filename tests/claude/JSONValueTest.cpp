/*
 * Tests JSONValue writing, parsing, comparison, hashing and member access. The writer emits
 * compact text with keys sorted by their UTF-8 bytes at every depth. It writes whole numbers below
 * 2^53 as integers and other numbers in the shortest form that reads back exactly, escapes only
 * what JSON requires, and refuses NaN and infinities. The parser is strict about syntax and
 * nesting depth but replaces ill-formed text with U+FFFD, and it reads every number as the nearest
 * double.
 */
#include "claude/JSONValue.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>

namespace {

QByteArray write(const JSONValue& value)
{
    return value.jsonData();
}

} // namespace

TEST(JSONValue, WritesWholeNumbersWithoutAPointAndOthersInShortestForm)
{
    EXPECT_EQ(write(16000), "16000");
    // A whole double is written without a point, and negative zero is written as plain 0.
    EXPECT_EQ(write(4000.0), "4000");
    EXPECT_EQ(write(0.35), "0.35");
    EXPECT_EQ(write(-0.0), "0");
    EXPECT_EQ(write(-12), "-12");
    // 2^53 - 1 is the largest magnitude written in integer form.
    EXPECT_EQ(write(9007199254740991.0), "9007199254740991");
    // 2^53 is whole but not below the limit: written in double form, which
    // reads back to the same double.
    const QByteArray twoTo53 = write(9007199254740992.0);
    EXPECT_EQ(JSONValue::parse(twoTo53), JSONValue(9007199254740992.0));
    // 1e300 is whole but above the 2^53 limit, so it is written in exponent form.
    EXPECT_EQ(write(1e300), "1e+300");
    // The sum is not exactly 0.3, so the shortest text that reads back to the same double needs 17
    // significant digits.
    EXPECT_EQ(write(0.1 + 0.2), "0.30000000000000004");
}

TEST(JSONValue, WritesKeysSortedAtEveryDepthCompactWithSlashesAsIs)
{
    const JSONValue body = JSONValue::object({
        {"tools", JSONValue::array({JSONValue::object({{"name", "b"}, {"description", "a/b"}})})},
        {"model", "claude-opus-5"},
        {"max_tokens", 16000},
    });
    // max_tokens sorts before model, and model before tools. Inside the tool, description sorts
    // before name. The output has no spaces, and the slash is not escaped.
    EXPECT_EQ(write(body), R"({"max_tokens":16000,"model":"claude-opus-5","tools":[{"description":"a/b","name":"b"}]})");
}

TEST(JSONValue, SortsKeysInByteOrderOfTheirUTF8)
{
    // U+FF21 (3 UTF-8 bytes, one UTF-16 unit above the surrogates) sorts before
    // U+1F600 (4 bytes, a surrogate pair), unlike in UTF-16 order.
    const JSONValue object = JSONValue::object({{QString::fromUtf8("\U0001F600"), 1}, {QString::fromUtf8("\uFF21"), 2}, {"Z", 3}, {"_", 4}, {"a", 5}});
    // The ASCII keys order by byte value: Z (0x5A), then _ (0x5F), then a (0x61). The two
    // non-ASCII keys follow them.
    EXPECT_EQ(write(object), QString::fromUtf8("{\"Z\":3,\"_\":4,\"a\":5,\"\uFF21\":2,\"\U0001F600\":1}").toUtf8());
}

TEST(JSONValue, EscapesOnlyWhatJSONRequires)
{
    const JSONValue text(QString::fromUtf8("q\"b\\s/\n\r\t\b\f\x01 \x7f é 😀"));
    EXPECT_EQ(write(text), QByteArray("\"q\\\"b\\\\s/\\n\\r\\t\\b\\f\\u0001 \x7f \xc3\xa9 \xf0\x9f\x98\x80\""));
    EXPECT_EQ(JSONValue::parse(write(text)), text);
    // A NUL character inside the text is kept and escaped, not treated as the end of the string.
    EXPECT_EQ(write(QString(QChar(0))), "\"\\u0000\"");
}

TEST(JSONValue, RefusesToWriteNumbersJSONCannotHold)
{
    // The check applies anywhere in the tree: an infinity nested in an array inside an object also
    // throws.
    EXPECT_THROW(write(std::numeric_limits<double>::quiet_NaN()), JSONError);
    EXPECT_THROW(write(JSONValue::object({{"x", JSONValue::array({std::numeric_limits<double>::infinity()})}})), JSONError);
    EXPECT_THROW(write(-std::numeric_limits<double>::infinity()), JSONError);
}

TEST(JSONValue, ParsesScalarsAtTheTopLevel)
{
    EXPECT_EQ(JSONValue::parse(QByteArray("true")), JSONValue(true));
    EXPECT_TRUE(JSONValue::parse(QByteArray("true")).isBool());
    // Every number parses as a double, so "1" equals JSONValue(1.0). The QString overload below
    // parses -2.5e3 to -2500.
    EXPECT_EQ(JSONValue::parse(QByteArray("1")), JSONValue(1.0));
    EXPECT_TRUE(JSONValue::parse(QByteArray(" null ")).isNull());
    EXPECT_EQ(JSONValue::parse(QByteArray("\"x\"")), JSONValue("x"));
    EXPECT_EQ(JSONValue::parse(QStringLiteral("-2.5e3")), JSONValue(-2500));
}

TEST(JSONValue, ParsesEveryKindInsideAnArray)
{
    const JSONValue value = JSONValue::parse(QByteArray(R"([1, "two", null, {"k": [false]}])"));
    ASSERT_TRUE(value.isArray());
    const auto& elements = *value.arrayValue();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_TRUE(elements[0].isNumber());
    EXPECT_TRUE(elements[1].isString());
    EXPECT_TRUE(elements[2].isNull());
    EXPECT_TRUE(elements[3].isObject());
    // arrayValue and member return pointers into the parsed tree, so this test dereferences them.
    EXPECT_EQ(*elements[3].member("k"), JSONValue::array({false}));
}

TEST(JSONValue, ReadsEscapesAndSurrogates)
{
    // An escaped surrogate pair combines into one code point, and \/ decodes to a plain slash.
    EXPECT_EQ(JSONValue::parse(QByteArray(R"("\u00e9\ud83d\ude00\/\"")")), JSONValue(QString::fromUtf8("é😀/\"")));
    // A lone surrogate cannot be text; it becomes the replacement character.
    EXPECT_EQ(JSONValue::parse(QByteArray(R"("a\ud800b")")), JSONValue(QString::fromUtf8("a\uFFFDb")));
    // Invalid UTF-8 bytes in a string become replacement characters too.
    EXPECT_EQ(JSONValue::parse(QByteArray("\"a\xff" "b\"")), JSONValue(QString::fromUtf8("a\uFFFDb")));
}

TEST(JSONValue, ReplacesIllFormedTextInKeysAsInValues)
{
    const JSONValue value = JSONValue::parse(QByteArray("{\"k\xc3\":\"\\udc00\",\"\\ud800\\\\ud800\":[\"\\ud83d\\ude00\\ud83d\"]}"));
    EXPECT_EQ(value, JSONValue::object({{QString::fromUtf8("k\uFFFD"), QString::fromUtf8("\uFFFD")},
                                        {QString::fromUtf8("\uFFFD\\ud800"), JSONValue::array({QString::fromUtf8("😀\uFFFD")})}}));
    // Replacing them does not make other faults pass.
    EXPECT_THROW(JSONValue::parse(QByteArray("[\"\xff\",]")), JSONError);
    EXPECT_THROW(JSONValue::parse(QByteArray("[\"\\ud800\"")), JSONError);
}

TEST(JSONValue, ReadsIntegersOfAnySizeAsTheNearestDouble)
{
    const QList<std::pair<QByteArray, double>> cases{
        {"9007199254740993", 9007199254740992.0},
        {"-9223372036854775808", -9223372036854775808.0},
        {"18446744073709551615", 18446744073709551616.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(JSONValue::parse(text).numberValue(), number) << text.constData();
}

TEST(JSONValue, FailsOnTextThatIsNotJSON)
{
    // The rejected texts include empty or blank input, truncated literals, trailing commas,
    // unquoted keys, leading zeros, incomplete numbers, a raw tab inside a string, an unknown
    // escape, text after the value, NaN, Infinity, and exponents that overflow a double. The
    // six-byte array keeps its embedded NUL byte.
    const QList<QByteArray> bad{
        "", "   ", "nul", "tru", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "01", "1.", ".5", "-", "1e", "+1",
        "\"unterminated", "\"tab\tinside\"", "\"bad \\x escape\"", "[1] 2", "{\"a\":1}}", "NaN", "Infinity", "1e400",
        QByteArray("\"nul\0\"", 6), "<html>",
    };
    for (const QByteArray& text : bad)
        EXPECT_THROW(JSONValue::parse(text), JSONError) << text.constData();
    // A number too small to hold reads as zero instead.
    EXPECT_EQ(JSONValue::parse(QByteArray("1e-400")), JSONValue(0));
}

TEST(JSONValue, SurvivesDeepNesting)
{
    // 100000 nested arrays must fail with JSONError, not exhaust the stack, while 200 levels still
    // parse. The depth limit therefore lies somewhere between those two.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_THROW(JSONValue::parse(deep), JSONError);
    const QByteArray fine = QByteArray(200, '[') + QByteArray(200, ']');
    EXPECT_NO_THROW(JSONValue::parse(fine));
    QByteArray deepObjects;
    for (int i = 0; i < 100000; ++i)
        deepObjects += "{\"a\":";
    EXPECT_THROW(JSONValue::parse(deepObjects), JSONError);
}

TEST(JSONValue, RefusesAByteOrderMark)
{
    EXPECT_THROW(JSONValue::parse(QByteArray("\xEF\xBB\xBF{}")), JSONError);
}

TEST(JSONValue, MemberLookupNeverFails)
{
    const JSONValue object = JSONValue::object({{"a", 1}});
    EXPECT_EQ(*object.member("a"), JSONValue(1));
    // member returns nullptr for a missing key and for any value that is not an object.
    // stringMember gives nullopt for a member that exists but is not text.
    EXPECT_EQ(object.member("b"), nullptr);
    EXPECT_EQ(JSONValue::array({1}).member("a"), nullptr);
    EXPECT_EQ(JSONValue("a").member("a"), nullptr);
    EXPECT_EQ(JSONValue().member("a"), nullptr);
    EXPECT_EQ(object.stringMember("a"), std::nullopt);
    EXPECT_EQ(object.numberMember("a"), 1.0);
}

TEST(JSONValue, EqualityAndHashIgnoreInsertionOrderAndSignOfZero)
{
    const JSONValue a = JSONValue::object({{"x", 1}, {"y", JSONValue::array({"p", nullptr})}});
    JSONValue b;
    // Calling set on a default-constructed value builds an object equal to a, even though the keys
    // go in the opposite order.
    b.set("y", JSONValue::array({"p", nullptr}));
    b.set("x", 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Zero and negative zero compare equal and hash alike. NaN is unequal to itself, true is not
    // the number 1, and array order matters.
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_EQ(qHash(JSONValue(0.0)), qHash(JSONValue(-0.0)));
    const JSONValue nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(nan == nan);
    EXPECT_NE(JSONValue(true), JSONValue(1));
    EXPECT_NE(JSONValue(), JSONValue(false));
    EXPECT_NE(JSONValue::array({1, 2}), JSONValue::array({2, 1}));
    // a and b collapse into one set entry, leaving two.
    const QSet<JSONValue> set{a, b, JSONValue(1)};
    EXPECT_EQ(set.size(), 2);
}

TEST(JSONValue, RepeatedKeyKeepsTheLastValue)
{
    // A repeated key keeps its last value and is counted once, and the parser treats duplicate
    // keys the same way.
    const JSONValue object = JSONValue::object({{"k", 1}, {"j", 0}, {"k", 2}});
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(*object.member("k"), JSONValue(2));
    EXPECT_EQ(*JSONValue::parse(QByteArray(R"({"k":1,"k":3})")).member("k"), JSONValue(3));
}

TEST(JSONValue, StringArray)
{
    // An empty stringArray is an empty array, not null, and non-empty input keeps its given order
    // rather than being sorted.
    EXPECT_EQ(JSONValue::stringArray({}), JSONValue::array());
    EXPECT_TRUE(JSONValue::stringArray({}).isArray());
    EXPECT_EQ(write(JSONValue::stringArray({"b", "a"})), R"(["b","a"])");
}

TEST(JSONValue, CopiesAreIndependent)
{
    JSONValue a = JSONValue::object({{"list", JSONValue::array({1})}});
    JSONValue b = a;
    // Changing the copy leaves the original untouched. remove returns true when the key existed.
    b.set("extra", true);
    EXPECT_EQ(a.member("extra"), nullptr);
    EXPECT_TRUE(b.remove("extra"));
    EXPECT_EQ(a, b);
}

TEST(JSONValue, RoundTripsThroughQtJSON)
{
    const JSONValue value = JSONValue::parse(QByteArray(R"({"a":[1,true,null,"s"],"b":{"c":0.5}})"));
    // The conversion to Qt's JSON types and back preserves every kind of value used here.
    EXPECT_EQ(JSONValue::fromQJsonValue(value.toQJsonValue()), value);
}
