/*
 * Checks Graphemes against user-perceived characters: count counts them, leading keeps the first
 * n, and leadingUnits keeps as many whole ones as fit in a budget of UTF-16 units. The cases mix
 * plain letters with characters made of several code points, so any cut inside a character would
 * show. Lone surrogates must be counted and kept, not rejected.
 */
#include "platform/Graphemes.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

namespace {
// One character each: a surrogate pair, a letter with a combining accent, a
// family joined by zero-width joiners, a flag, CR LF and a Hangul syllable
// written as three jamo.
const char* const kPileOfPoo = "\xF0\x9F\x92\xA9";
const char* const kDecomposedE = "e\xCC\x81";
const char* const kFamily = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const char* const kFlag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
const char* const kJamo = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB";
} // namespace

TEST(Graphemes, CountsUserPerceivedCharacters)
{
    struct Case {
        QString text;
        qsizetype count;
    };
    // An empty string counts 0; CR LF counts as one character, while LF CR counts as two.
    const Case cases[] = {
        {QString(), 0},
        {q("plain"), 5},
        {q(kPileOfPoo), 1},
        {q(kDecomposedE), 1},
        {q(kFamily), 1},
        {q(kFlag), 1},
        // Flags pair up from the start of their run, also after an emoji.
        {q(kPileOfPoo) + q(kFlag) + q(kFlag), 3},
        {q(kFamily) + q(kFlag) + q("\xF0\x9F\x87\xA9") + q(kFlag), 4},
        {q("\r\n"), 1},
        {q("\n\r"), 2},
        {q(kJamo), 1},
        {q("a") + q(kFamily) + q(kDecomposedE) + q("\r\nz"), 5},
    };
    // The text is printed with a failing case, so the case can be found.
    for (const Case& c : cases)
        EXPECT_EQ(Graphemes::count(c.text), c.count) << c.text.toStdString();
}

TEST(Graphemes, CutsOnlyBetweenCharacters)
{
    struct Case {
        QString text;
        qsizetype limit;
        QString expected;
    };
    const QString mixed = q("ab") + q(kPileOfPoo) + q(kDecomposedE) + q(kFamily) + q(kFlag) + q("\r\n") + q(kJamo);
    // A limit of zero or below gives an empty string, and a limit past the end gives the whole
    // text.
    const Case cases[] = {
        {q("hello"), 3, q("hel")},
        {q("hello"), 5, q("hello")},
        {q("hello"), 9, q("hello")},
        {q("hello"), 0, QString()},
        {q("hello"), -4, QString()},
        {QString(), 3, QString()},
        // A mark after the cut belongs to the character before it.
        {q("cafe\xCC\x81s"), 4, q("cafe\xCC\x81")},
        {q("ab\r\ncd"), 3, q("ab\r\n")},
        {mixed, 1, q("a")},
        {mixed, 2, q("ab")},
        {mixed, 3, q("ab") + q(kPileOfPoo)},
        {mixed, 4, q("ab") + q(kPileOfPoo) + q(kDecomposedE)},
        {mixed, 5, q("ab") + q(kPileOfPoo) + q(kDecomposedE) + q(kFamily)},
        {mixed, 6, q("ab") + q(kPileOfPoo) + q(kDecomposedE) + q(kFamily) + q(kFlag)},
        {mixed, 7, q("ab") + q(kPileOfPoo) + q(kDecomposedE) + q(kFamily) + q(kFlag) + q("\r\n")},
        {mixed, 8, mixed},
        {mixed, 100, mixed},
    };
    for (const Case& c : cases) {
        const QString cut = Graphemes::leading(c.text, c.limit);
        EXPECT_EQ(cut, c.expected) << c.text.toStdString() << " at " << c.limit;
        // Whatever the limit, the cut must hold exactly the limit clamped to 0..count characters:
        // -4 gives 0, and 100 on mixed, which counts 8, gives 8.
        EXPECT_EQ(Graphemes::count(cut), std::max<qsizetype>(0, std::min(c.limit, Graphemes::count(c.text))));
    }
}

TEST(Graphemes, CutsToWholeCharactersWithinAUnitBudget)
{
    struct Case {
        QString text;
        qsizetype limit;
        QString expected;
    };
    // A thumbs-up with a skin tone: two surrogate pairs, one character.
    const QString thumbs = q("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    // The budget is in UTF-16 units, and a character that does not fit whole is left out. In
    // "cafe" plus a combining accent plus "s", limit 4 stops at "caf", since the e with its mark
    // needs units 4 and 5. thumbs takes 4 units, so "ab" plus thumbs needs 6. The family alone
    // exceeds four units, so the last case is empty rather than part of a character.
    const Case cases[] = {
        {q("hello"), 3, q("hel")},
        {q("hello"), 9, q("hello")},
        {q("hello"), 0, QString()},
        {q("cafe\xCC\x81s"), 4, q("caf")},
        {q("cafe\xCC\x81s"), 5, q("cafe\xCC\x81")},
        {q("ab\r\ncd"), 3, q("ab")},
        {q("ab") + q(kPileOfPoo) + q("c"), 3, q("ab")},
        {q("ab") + thumbs + q("c"), 4, q("ab")},
        {q("ab") + thumbs + q("c"), 5, q("ab")},
        {q("ab") + thumbs + q("c"), 6, q("ab") + thumbs},
        {q("x") + q(kFlag) + q(kFlag), 7, q("x") + q(kFlag)},
        {q(kFamily) + q("z"), 4, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Graphemes::leadingUnits(c.text, c.limit), c.expected) << c.text.toStdString() << " at " << c.limit;
}

TEST(Graphemes, KeepsLoneSurrogatesWithoutFailing)
{
    // Each lone surrogate counts as a character of its own: two surrogates plus two letters count
    // 4, and cutting at 2 keeps the first two units.
    const QString lone = QString(QChar(0xD83D)) + q("ab") + QString(QChar(0xDCA9));
    EXPECT_EQ(Graphemes::leading(lone, 2), lone.left(2));
    EXPECT_EQ(Graphemes::count(lone), 4);
}
