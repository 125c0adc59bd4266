/*
 * Tests JSONReader and decodeJSON. A record supplies a static fromJSON that pulls fields from a
 * reader, and decodeJSON<T> drives it, matching snake-case keys to camel-case field names. Item
 * and Plan cover required, optional and defaulted fields of text, lists, several number types,
 * nested records and raw JSONValue. A failure throws JSONDecodeError, whose description starts
 * with the path of the offending value, such as actionItems[0].owner.
 */
#include "claude/JSONReader.h"

#include <gtest/gtest.h>

namespace {

struct Item {
    QString owner;
    std::optional<QString> dueDate;
    bool operator==(const Item&) const = default;

    // field demands a present, non-null value. optionalField gives nullopt for an absent key or
    // for null, as the null due_date case shows.
    static Item fromJSON(const JSONReader& json) { return {json.field<QString>("owner"), json.optionalField<QString>("dueDate")}; }
};

struct Plan {
    QStringList relatedTerms;
    std::optional<bool> screenshotsOnly;
    int count = 0;
    qint64 bytes = 0;
    double score = 0;
    QList<Item> actionItems;
    JSONValue extra;

    static Plan fromJSON(const JSONReader& json)
    {
        Plan plan;
        plan.relatedTerms = json.field<QStringList>("relatedTerms");
        plan.screenshotsOnly = json.optionalField<bool>("screenshotsOnly");
        // fieldOr falls back to its default for null as well as for absence, so "count":null
        // decodes to -1.
        plan.count = json.fieldOr<int>("count", -1);
        plan.bytes = json.fieldOr<qint64>("bytes", 0);
        plan.score = json.fieldOr<double>("score", 0);
        plan.actionItems = json.fieldOr<QList<Item>>("actionItems", {});
        // Decoding to JSONValue keeps the member as raw JSON, whatever its shape.
        plan.extra = json.fieldOr<JSONValue>("extra", JSONValue());
        return plan;
    }
};

// The "<decoded>" sentinel makes a case that unexpectedly succeeds show up as a mismatch rather
// than pass silently.
QString decodeFailure(const QByteArray& json)
{
    try {
        decodeJSON<Plan>(JSONValue::parse(json));
    } catch (const JSONDecodeError& error) {
        return error.description();
    }
    return QStringLiteral("<decoded>");
}

} // namespace

TEST(JSONReader, ConvertsSnakeCaseKeysLikeTheFieldNames)
{
    // Each word after an inner underscore is lowercased and then capitalized, so URL_PATH gives
    // urlPath and due_DATE gives dueDate. Doubled underscores collapse ("a__b" to "aB"). Leading
    // or trailing underscores are kept, and keys already in camel case pass through unchanged.
    const QList<std::pair<QString, QString>> cases{
        {"related_terms", "relatedTerms"}, {"screenshots_only", "screenshotsOnly"}, {"keywords", "keywords"},
        {"relatedTerms", "relatedTerms"},  {"_private_key", "_privateKey"},         {"trailing_", "trailing_"},
        {"a__b", "aB"},                    {"URL_PATH", "urlPath"},                 {"_", "_"},
        {"", ""},                          {"due_DATE", "dueDate"},                 {"x_1", "x1"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(JSONReader::camelCaseKey(key), name) << key.toStdString();
}

TEST(JSONReader, DecodesNestedRecordsFromSnakeCase)
{
    // 5e12 is accepted for the qint64 field because, although written with an exponent, it is a
    // whole number.
    const Plan plan = decodeJSON<Plan>(JSONValue::parse(QByteArray(
        R"({"related_terms":["a","b"],"screenshots_only":true,"count":3,"bytes":5e12,"score":0.5,
            "action_items":[{"owner":"Ana","due_date":null},{"owner":"Bo","due_date":"2026-01-02"}],"extra":{"k":[1]}})")));
    EXPECT_EQ(plan.relatedTerms, (QStringList{"a", "b"}));
    EXPECT_EQ(plan.screenshotsOnly, true);
    EXPECT_EQ(plan.count, 3);
    EXPECT_EQ(plan.bytes, 5000000000000);
    EXPECT_EQ(plan.score, 0.5);
    EXPECT_EQ(plan.actionItems, (QList<Item>{{"Ana", std::nullopt}, {"Bo", QStringLiteral("2026-01-02")}}));
    EXPECT_EQ(plan.extra, JSONValue::object({{"k", JSONValue::array({1})}}));
}

TEST(JSONReader, MissingNullAndWronglyTypedFieldsFailWithTheirPlace)
{
    // Paths join field names with dots and indexes in brackets, and a top-level non-object has no
    // path at all. For an empty object the error names relatedTerms, the first field Plan's
    // fromJSON reads. 3000000000 is past the int maximum of 2147483647, and 1e19 is past qint64's
    // maximum of about 9.22e18.
    const QList<std::pair<QByteArray, QString>> cases{
        {R"({})", "relatedTerms: the value is missing"},
        {R"({"related_terms":null})", "relatedTerms: expected an array, found null"},
        {R"({"related_terms":"a"})", "relatedTerms: expected an array, found text"},
        {R"({"related_terms":["a",2]})", "relatedTerms[1]: expected text, found a number"},
        {R"({"related_terms":["a",null]})", "relatedTerms[1]: expected text, found null"},
        {R"({"related_terms":[],"screenshots_only":"yes"})", "screenshotsOnly: expected a Boolean, found text"},
        {R"({"related_terms":[],"count":2.5})", "count: expected an integer, found 2.5"},
        {R"({"related_terms":[],"count":3000000000})", "count: the number 3000000000 is out of range for an integer"},
        {R"({"related_terms":[],"bytes":1e19})", "bytes: the number 1e+19 is out of range for an integer"},
        {R"({"related_terms":[],"bytes":-1e300})", "bytes: the number -1e+300 is out of range for an integer"},
        {R"({"related_terms":[],"action_items":[{"owner":1}]})", "actionItems[0].owner: expected text, found a number"},
        {R"({"related_terms":[],"action_items":[{}]})", "actionItems[0].owner: the value is missing"},
        {R"({"related_terms":[],"action_items":[null]})", "actionItems[0]: expected an object, found null"},
        {R"({"related_terms":[],"action_items":[[]]})", "actionItems[0]: expected an object, found an array"},
        {R"([])", "expected an object, found an array"},
        {R"("text")", "expected an object, found text"},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(decodeFailure(json), expected) << json.constData();
}

TEST(JSONReader, OptionalFieldsAcceptAbsenceAndNull)
{
    // Absent action_items decodes to an empty list.
    const Plan plan = decodeJSON<Plan>(JSONValue::parse(QByteArray(R"({"related_terms":[],"screenshots_only":null,"count":null})")));
    EXPECT_EQ(plan.screenshotsOnly, std::nullopt);
    EXPECT_EQ(plan.count, -1);
    EXPECT_TRUE(plan.actionItems.isEmpty());
}

TEST(JSONReader, IntegerBoundsAreExact)
{
    // -2^63 is exactly representable as a double and equals qint64's minimum, while 2^63 is one
    // past its maximum. The int bounds work the same way. The unsigned and float cases show that
    // negatives and values beyond float's range are rejected rather than wrapped or made infinite.
    EXPECT_EQ(decodeJSON<qint64>(JSONValue(-9223372036854775808.0)), std::numeric_limits<qint64>::min());
    EXPECT_THROW(decodeJSON<qint64>(JSONValue(9223372036854775808.0)), JSONDecodeError);
    EXPECT_EQ(decodeJSON<int>(JSONValue(2147483647)), 2147483647);
    EXPECT_THROW(decodeJSON<int>(JSONValue(2147483648.0)), JSONDecodeError);
    EXPECT_THROW(decodeJSON<unsigned>(JSONValue(-1)), JSONDecodeError);
    EXPECT_THROW(decodeJSON<float>(JSONValue(1e300)), JSONDecodeError);
}
