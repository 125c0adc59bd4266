/*
 * Tests the FTSQuery builders that turn user text into FTS5 match strings. tokenize splits text
 * into lowercase words by Unicode letter and number properties. anyPhrase quotes each distinct
 * phrase and ORs them, and allTerms ANDs quoted tokens, optionally with a prefix star on the last.
 * Table cases compare the built strings exactly. The FTSQueryOnFTS5 fixture then runs them against
 * an in-memory database migrated with the library schema, checking which passages match and that
 * no input, random mixtures included, makes a query throw. A nullopt result means no token
 * survived, so there is no query to run.
 */
#include "index/FTSQuery.h"
#include "index/LibrarySchema.h"
#include "index/SQLiteDatabase.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Joins with bars inside brackets so token boundaries and empty results stay visible in failure
// messages, e.g. [q3|report].
std::string show(const QStringList& tokens)
{
    return ("[" + tokens.join(QLatin1String("|")) + "]").toStdString();
}

std::string show(const std::optional<QString>& text)
{
    return text ? text->toStdString() : std::string("<none>");
}

} // namespace

TEST(FTSQuery, TokenizesLettersAndNumbersByUnicodeProperties)
{
    // Marks stay attached to their word, while punctuation, symbols, spaces, underscores and emoji
    // split words. Lone letters are dropped but lone digits stay: "a . , ; b" gives nothing, yet
    // "1 2 x3 y" keeps 1, 2 and x3.
    struct Case {
        QString text;
        QStringList tokens;
    };
    const QList<Case> cases{
        {q("Q3 Report: ACME-Invoice #7 (final).PDF"),
         list({"q3", "report", "acme", "invoice", "7", "final", "pdf"})},
        {q("a . , ; b - c ! ? x"), {}},
        {q(""), {}},
        {q("   \t\n"), {}},
        {q("tax tax TAX"), list({"tax", "tax", "tax"})},
        {q("don't stop"), list({"don", "stop"})},
        {q("1 2 x3 y"), list({"1", "2", "x3"})},
        {q("Café naïve ÜBER"), list({"café", "naïve", "über"})},
        // A decomposed é is one character: it stays inside its word, and alone it is a single letter.
        {q("Cafe\u0301 e\u0301"), list({"cafe\u0301"})},
        {q("Привет, мир"), list({"привет", "мир"})},
        {q("日本語のテキスト"), list({"日本語のテキスト"})},
        {q("مرحبا بالعالم"), list({"مرحبا", "بالعالم"})},
        // Digits of other scripts are numbers: a lone one stays.
        {q("page ٣ of ४२"), list({"page", "٣", "of", "४२"})},
        {q("hello👋world 🇫🇷 👨\u200d👩\u200d👧 ok"), list({"hello", "world", "ok"})},
        {q("\u0301ab"), list({"ab"})},
        {q("x_y/z\\w|v"), {}},
        {q("foo_bar baz-qux"), list({"foo", "bar", "baz", "qux"})},
    };
    // The message calls tokenize again to print the actual tokens beside the input.
    for (const Case& c : cases)
        EXPECT_EQ(FTSQuery::tokenize(c.text), c.tokens)
            << c.text.toStdString() << " gave " << show(FTSQuery::tokenize(c.text));
}

TEST(FTSQuery, TokenizeSurvivesBrokenText)
{
    // NUL, invalid UTF-8 (read as replacement characters) and lone surrogates all separate words.
    const QString withNul = QString::fromUtf8("ab\0cd", 5);
    EXPECT_EQ(FTSQuery::tokenize(withNul), list({"ab", "cd"}));
    const QString invalidUtf8 = QString::fromUtf8("ab\xff\xfe"
                                                  "cd\xc3");
    EXPECT_EQ(FTSQuery::tokenize(invalidUtf8), list({"ab", "cd"}));
    QString loneSurrogates = q("ab");
    loneSurrogates.append(QChar(0xD800));
    loneSurrogates.append(q("cd"));
    loneSurrogates.append(QChar(0xDC00));
    EXPECT_EQ(FTSQuery::tokenize(loneSurrogates), list({"ab", "cd"}));
    // Combining marks with no base letter form no token at all.
    const QString onlyMarks = q("\u0301\u0302\u0303");
    EXPECT_TRUE(FTSQuery::tokenize(onlyMarks).isEmpty());
    // A 100000-character word comes back whole, so tokens are neither capped nor cut.
    const QString longWord(100000, QLatin1Char('z'));
    EXPECT_EQ(FTSQuery::tokenize(longWord), QStringList{longWord});
}

TEST(FTSQuery, AnyPhraseQuotesEachPhraseAndJoinsAlternativesWithOr)
{
    struct Case {
        QStringList phrases;
        std::optional<QString> match;
    };
    // Phrases are tokenized, lowercased and rejoined with single spaces. "tax-return" therefore
    // repeats "Tax return", and one surviving phrase gets no parentheses. Duplicates keep
    // first-seen order. Phrases with no tokens are dropped. Operators become plain quoted words:
    // NEAR(a b, 2) loses the lone letters a and b and gives "near 2".
    const QList<Case> cases{
        {list({"Tax return", "tax-return"}), q("\"tax return\"")},
        {list({"Tax return", "tax-return", "receipt"}), q("(\"tax return\" OR \"receipt\")")},
        {list({"receipt", "Tax return", "RECEIPT"}), q("(\"receipt\" OR \"tax return\")")},
        {list({"", "!!", "a", "-"}), std::nullopt},
        {{}, std::nullopt},
        {list({"?", "invoice"}), q("\"invoice\"")},
        {list({"NEAR(a b, 2)"}), q("\"near 2\"")},
        {list({"\"quoted\" OR title:secret"}), q("\"quoted or title secret\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FTSQuery::anyPhrase(c.phrases), c.match)
            << show(c.phrases) << " gave " << show(FTSQuery::anyPhrase(c.phrases));
}

TEST(FTSQuery, AllTermsRequiresEveryTokenAndMayMatchTheLastAsPrefix)
{
    struct Case {
        QStringList words;
        bool prefixLast;
        std::optional<QString> match;
    };
    // Hyphens split words and each token is quoted. The star is added only when the last token has
    // at least three characters: "pl" and "12" stay whole, "pla" and "123" get it. The last
    // surviving token takes the star: in invoice - x the x is dropped, so invoice gets it.
    const QList<Case> cases{
        {list({"electricity", "pl"}), true, q("\"electricity\" AND \"pl\"")},
        {list({"electricity", "pla"}), true, q("\"electricity\" AND \"pla\"*")},
        {list({"electricity", "pla"}), false, q("\"electricity\" AND \"pla\"")},
        {list({"new-york"}), false, q("\"new\" AND \"york\"")},
        {list({"new-york"}), true, q("\"new\" AND \"york\"*")},
        {list({"invoice", "-", "x"}), true, q("\"invoice\"*")},
        {list({"-", "x", ""}), true, std::nullopt},
        {{}, true, std::nullopt},
        {list({"12"}), true, q("\"12\"")},
        {list({"123"}), true, q("\"123\"*")},
        // Characters, not code units, decide the prefix: two decomposed letters are two characters.
        {list({"e\u0301e\u0301"}), true, q("\"e\u0301e\u0301\"")},
        {list({"e\u0301e\u0301e\u0301"}), true, q("\"e\u0301e\u0301e\u0301\"*")},
        {list({"and", "or", "not"}), false, q("\"and\" AND \"or\" AND \"not\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FTSQuery::allTerms(c.words, c.prefixLast), c.match)
            << show(c.words) << " gave " << show(FTSQuery::allTerms(c.words, c.prefixLast));
}

TEST(FTSQuery, AllTermsMatchesTheLastWholeWhereItBeginsNoLongerWord)
{
    struct Case {
        QStringList words;
        QStringList lastForms;
        std::optional<QString> match;
    };
    // With the fourth argument set, the last token is matched whole even when long enough for a
    // star: "plan" gives "plan", not "plan"*. Any lastForms are ORed after it inside parentheses.
    const QList<Case> cases{
        {list({"electricity", "plan"}), {}, q("\"electricity\" AND \"plan\"")},
        {list({"plan"}), {}, q("\"plan\"")},
        // Too short to be a prefix: the same either way.
        {list({"electricity", "pl"}), {}, q("\"electricity\" AND \"pl\"")},
        // Its whole forms stay alternatives: their stems begin no word the prefix's does.
        {list({"hyphenat"}), list({"hyphenation", "hyphenate"}),
         q("(\"hyphenat\" OR \"hyphenation\" OR \"hyphenate\")")},
        {{}, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FTSQuery::allTerms(c.words, true, c.lastForms, true), c.match)
            << show(c.words) << " gave " << show(FTSQuery::allTerms(c.words, true, c.lastForms, true));
}

// The built text runs against the library's real full-text table.
class FTSQueryOnFTS5 : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so migrate runs on an empty in-memory database. The eight
    // passages are numbered so each expected id list names them.
    void SetUp() override
    {
        LibrarySchema::migrate(db);
        add(1, q("Electricity bill"), q("The electricity plan for March, paid by card."));
        add(2, q("public"), q("a title secret appears here"));
        add(3, q("secret"), q("nothing else"));
        add(4, q("Pets"), q("cats not dogs"));
        add(5, q("Pets"), q("cats only"));
        add(6, q("Fruit"), q("apples and pears"));
        add(7, q("Travel"), q("New York trip, then York again"));
        add(8, q("Tax"), q("my tax return for 2023 and a receipt"));
    }

    void add(int64_t id, const QString& title, const QString& body)
    {
        // owner_id is stored as text and ord is fixed at 0. Title and body are both searched by
        // MATCH.
        db.run(QStringLiteral(
                   "INSERT INTO passages(title, body, owner_type, owner_id, ord) VALUES(?, ?, 'file', ?, 0)"),
               {SQLValue::text(title), SQLValue::text(body), SQLValue::text(QString::number(id))});
    }

    // Returns owner ids of matching passages. The CAST orders them numerically, since text order
    // would put "10" before "2".
    QList<int64_t> matching(const QString& match)
    {
        QList<int64_t> ids;
        const auto rows = db.query(
            QStringLiteral(
                "SELECT owner_id FROM passages WHERE passages MATCH ? ORDER BY CAST(owner_id AS INTEGER)"),
            {SQLValue::text(match)});
        for (const SQLRow& row : rows)
            ids.append(row.string(QStringLiteral("owner_id")).value_or(QString()).toLongLong());
        return ids;
    }

    SQLiteDatabase db{QStringLiteral(":memory:")};
};

TEST_F(FTSQueryOnFTS5, OperatorsInTheInputStayPlainWords)
{
    // Each would be a column filter, NOT, OR or NEAR if it reached FTS5 raw.
    EXPECT_EQ(matching(*FTSQuery::allTerms(list({"title:secret"}), false)), QList<int64_t>({2}));
    // NOT turns into the required word "not", which only passage 4 contains.
    EXPECT_EQ(matching(*FTSQuery::allTerms(list({"cats", "NOT", "dogs"}), false)), QList<int64_t>({4}));
    // "or" appears in no passage, so requiring it matches nothing.
    EXPECT_EQ(matching(*FTSQuery::allTerms(list({"apples", "OR", "pears"}), false)), QList<int64_t>());
    // The phrase "apples or pears" is not in passage 6, which reads "apples and pears".
    EXPECT_EQ(matching(*FTSQuery::anyPhrase(list({"apples OR pears"}))), QList<int64_t>());
    EXPECT_EQ(matching(*FTSQuery::anyPhrase(list({"apples", "pears"}))), QList<int64_t>({6}));
    // The minus is dropped, so dogs is required rather than excluded.
    EXPECT_EQ(matching(*FTSQuery::allTerms(list({"-dogs", "cats"}), false)), QList<int64_t>({4}));
}

TEST_F(FTSQueryOnFTS5, MatchesWhatTheBuildersPromise)
{
    // The starred "pla" reaches "plan" in passage 1.
    EXPECT_EQ(matching(*FTSQuery::allTerms(list({"electricity", "pla"}), true)), QList<int64_t>({1}));
    EXPECT_EQ(matching(*FTSQuery::allTerms(list({"new-york"}), false)), QList<int64_t>({7}));
    EXPECT_EQ(matching(*FTSQuery::anyPhrase(list({"tax-return"}))), QList<int64_t>({8}));
    // Phrase order counts: "return tax" does not match "tax return".
    EXPECT_EQ(matching(*FTSQuery::anyPhrase(list({"return tax"}))), QList<int64_t>());
    // The two phrases are alternatives, so both passage 7 and passage 8 match.
    EXPECT_EQ(matching(*FTSQuery::anyPhrase(list({"Tax return", "York"}))), QList<int64_t>({7, 8}));
}

TEST_F(FTSQueryOnFTS5, NoInputBreaksTheQuery)
{
    QStringList hostile = list({
        "\"",
        "\"\"",
        "\"unterminated",
        "*",
        "**",
        "foo*",
        "NEAR(",
        "NEAR(a b, 2)",
        "OR",
        "AND",
        "NOT",
        "OR OR",
        "-",
        "-foo",
        ":",
        "title:",
        "{title body}: x",
        "(",
        ")",
        "((a))",
        "^start",
        "+",
        "a + b",
        "'single'",
        "\\",
        "%",
        "_",
        "--",
        ";",
        "DROP TABLE passages;",
        "\u00ab\u00bb",
        "e\u0301",
        "👋🏽",
        "🇫🇷",
        "x\u200dy",
        "\u202eabc",
        "ß",
        "İstanbul",
        "ﬁle",
        "①②",
        "½",
    });
    // The explicit length 8 keeps the embedded NUL inside the string.
    hostile.append(QString::fromUtf8("nul\0byte", 8));
    hostile.append(QString::fromUtf8("bad\xff\xfeutf8"));
    QString lone = q("lo");
    // A high surrogate with no low surrogate after it.
    lone.append(QChar(0xD83D));
    lone.append(q("ne"));
    hostile.append(lone);

    // Random mixtures of the same ingredients, from a fixed seed.
    std::mt19937 random(20240501);
    const QStringList pieces = hostile + list({" ", "word", "Ünï", "42", "7"});
    for (int i = 0; i < 300; ++i) {
        QString text;
        // Each mixture joins one to six pieces, spaces included, so split below also yields empty
        // and operator-only words.
        const int count = 1 + int(random() % 6);
        for (int j = 0; j < count; ++j)
            text += pieces[int(random() % pieces.size())];
        hostile.append(text);
    }

    for (const QString& text : hostile) {
        // Each text runs through all four builder forms: as one phrase, as one word with a prefix,
        // and split on spaces as a word list and as a phrase list.
        for (const auto& match : {FTSQuery::anyPhrase({text}), FTSQuery::allTerms({text}, true),
                                  FTSQuery::allTerms(text.split(QLatin1Char(' ')), false),
                                  FTSQuery::anyPhrase(text.split(QLatin1Char(' ')))}) {
            // nullopt means every token was dropped, so there is no match text to run.
            if (!match)
                continue;
            EXPECT_FALSE(match->contains(QChar(0))) << match->toStdString();
            // This only requires that FTS5 accepts the text; which rows match is not checked here.
            EXPECT_NO_THROW(matching(*match)) << text.toStdString() << " -> " << match->toStdString();
        }
    }
}
