/*
 * Checks Citation: the names of its kinds, fileID parsing of the owner, and the JSON list form,
 * covering both round trips and strict decoding where one flawed element rejects the whole list.
 * The read helper folds a JSONDecodeError into its description, so each table case can tell
 * success from failure in one value. Equality and hashing are checked to agree so that citations
 * work in a QSet.
 */
#include "retrieval/Citation.h"
#include "claude/JSONReader.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
Citation citation(Citation::Kind kind, const char* owner)
{
    // Only kind and owner vary; the other fields are fixed, so two citations differ only where a
    // test makes them differ.
    return {kind, q(owner), QStringLiteral("Budget.pdf"), QStringLiteral("Documents · May 3"),
            QStringLiteral("…the budget…")};
}

// The list read from `json`, or the decoding failure's text.
std::variant<QList<Citation>, QString> read(const char* json)
{
    try {
        return Citation::listFromJSONData(QByteArray(json));
    } catch (const JSONDecodeError& error) {
        return error.description();
    }
}
} // namespace

TEST(Citation, KindNames)
{
    for (auto [kind, name] :
         {std::pair{Citation::Kind::File, "file"}, std::pair{Citation::Kind::Note, "note"},
          std::pair{Citation::Kind::Transcript, "transcript"}}) {
        EXPECT_EQ(CitationKinds::toString(kind), name);
        EXPECT_EQ(CitationKinds::fromString(q(name)), kind);
    }
    // fromString is exact: a capital letter, a plural, an unknown word or an empty string all give
    // nullopt.
    for (const char* other : {"File", "web", "", "notes"})
        EXPECT_EQ(CitationKinds::fromString(q(other)), std::nullopt) << other;
}

TEST(Citation, FileIDOnlyForDecimalFileOwners)
{
    EXPECT_EQ(citation(Citation::Kind::File, "42").fileID(), 42);
    EXPECT_EQ(citation(Citation::Kind::File, "-7").fileID(), -7);
    // Trailing junk after the digits gives nullopt rather than a partial value, and so does a
    // number too large for the ID. A Note owner gives nullopt even when it is decimal.
    EXPECT_EQ(citation(Citation::Kind::File, "4x").fileID(), std::nullopt);
    EXPECT_EQ(citation(Citation::Kind::File, "99999999999999999999").fileID(), std::nullopt);
    EXPECT_EQ(citation(Citation::Kind::Note, "42").fileID(), std::nullopt);
}

TEST(Citation, ListRoundTripsThroughCompactJSON)
{
    const QList<Citation> list{citation(Citation::Kind::File, "12"), citation(Citation::Kind::Note, "m-1"),
                               citation(Citation::Kind::Transcript, "m-1")};
    const QByteArray json = Citation::listJSONData(list);
    EXPECT_FALSE(json.contains('\n'));
    // The owner is stored as a JSON string even when it looks like a number.
    EXPECT_TRUE(json.contains(R"("ownerID":"12")")) << json.constData();
    EXPECT_EQ(Citation::listFromJSONData(json), list);
    EXPECT_EQ(Citation::listJSONData({}), "[]");
    EXPECT_EQ(Citation::listFromJSONData("[]"), QList<Citation>{});
}

TEST(Citation, DecodingIsStrictAboutWhatIsThere)
{
    const Citation expected{Citation::Kind::Note, "m", "T", "D", "E"};
    // Extra keys are accepted, but every expected key must be present with its exact spelling and
    // a value of the right type. Null, a number, snake case and another capitalisation all fail.
    const struct {
        const char* json;
        bool reads;
    } cases[] = {
        {R"([{"kind":"note","ownerID":"m","title":"T","detail":"D","excerpt":"E"}])", true},
        {R"([{"kind":"note","ownerID":"m","title":"T","detail":"D","excerpt":"E","version":2}])", true},
        {R"([{"kind":"note","ownerID":"m","title":"T","detail":"D"}])", false}, // a key missing
        {R"([{"kind":"note","ownerID":"m","title":"T","detail":"D","excerpt":null}])", false}, // null
        {R"([{"kind":"note","ownerID":7,"title":"T","detail":"D","excerpt":"E"}])", false},    // wrong type
        {R"([{"kind":"note","owner_id":"m","title":"T","detail":"D","excerpt":"E"}])",
         false}, // not the stored key
        {R"([{"kind":"note","ownerId":"m","title":"T","detail":"D","excerpt":"E"}])",
         false}, // nor another case
        {R"([{"kind":"note","ownerID":"m","title":"T","detail":"D","excerpt":"E"},
             {"kind":"web","ownerID":"x","title":"T","detail":"D","excerpt":"E"}])",
         false}, // one unknown kind fails all
        {R"([null])", false},
        {R"({"kind":"note"})", false},
        {R"(not json)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto result = read(c.json);
        // On an unexpected failure, the message shows the decoding error text beside the input.
        if (c.reads) {
            ASSERT_TRUE(std::holds_alternative<QList<Citation>>(result))
                << c.json << ": " << std::get<QString>(result).toStdString();
            EXPECT_EQ(std::get<QList<Citation>>(result), QList<Citation>{expected});
        } else {
            EXPECT_TRUE(std::holds_alternative<QString>(result)) << c.json;
        }
    }
}

TEST(Citation, EqualValuesHashAlike)
{
    const Citation a = citation(Citation::Kind::File, "1");
    Citation b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    b.kind = Citation::Kind::Note;
    EXPECT_NE(a, b);
    // Changing only kind makes the values unequal, and the set keeps one copy of the repeated a,
    // so it holds 2.
    EXPECT_EQ(QSet<Citation>({a, b, a}).size(), 2);
}
