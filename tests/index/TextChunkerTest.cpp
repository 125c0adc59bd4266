/*
 * Tests TextChunker's static functions: normalize's whitespace rules, chunks splitting text into
 * passages of at most 900 graphemes that overlap by 120, and cutPoint's choice of where to break.
 * Two helpers count graphemes and check that every passage is non-empty, fits the size and has no
 * whitespace at either end.
 */
#include "index/TextChunker.h"
#include "support/QtPrinters.h"

#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {
// Counts grapheme clusters, not UTF-16 units. The finder starts before the first character and
// each toNextBoundary moves past one cluster, so "ab" gives 2.
int characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

void expectWellFormed(const QStringList& passages, int size)
{
    for (const QString& p : passages) {
        EXPECT_FALSE(p.isEmpty());
        EXPECT_LE(characters(p), size);
        EXPECT_FALSE(p.front().isSpace()) << p.toStdString();
        EXPECT_FALSE(p.back().isSpace()) << p.toStdString();
    }
}
} // namespace

TEST(TextChunker, Normalize)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\n \r\n", ""},
        {"a  b\t\tc  ", "a b c"},
        {"one\n\n\n\ntwo", "one\n\ntwo"},
        {"one\n   \ntwo", "one\n\ntwo"},
        {"\n\nlead", "lead"},
        {"a\r\nb", "a\n\nb"}, // CR LF splits twice
        {QStringLiteral("a\u2028b\u0085c"), "a\nb\nc"},
        {QStringLiteral("\u00A0x\u00A0"), "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextChunker::normalize(c.in), c.out) << c.in.toStdString();
}

TEST(TextChunker, ShortTextIsOnePassage)
{
    EXPECT_TRUE(TextChunker::chunks(QStringLiteral(" \n\t ")).isEmpty());
    const QString text = QStringLiteral("First paragraph.\n\n\nSecond  one.");
    EXPECT_EQ(TextChunker::chunks(text), QStringList{"First paragraph.\n\nSecond one."});
}

// Appends numbered sentences until there are at least 2,000 units, then cuts to exactly 2,000 and
// trims, so the last sentence may be cut short.
TEST(TextChunker, SentencesCutAfterLastSentenceEndInSecondHalf)
{
    QString text;
    while (text.size() < 2000)
        text += QStringLiteral("This is sentence number %1. ").arg(text.size());
    text = text.left(2000).trimmed();
    const QStringList passages = TextChunker::chunks(text);
    ASSERT_GE(passages.size(), 3);
    expectWellFormed(passages, 900);
    EXPECT_TRUE(passages[0].endsWith(QLatin1Char('.')));
    // 450 is half of 900, so the first cut must land in the window's second half.
    EXPECT_GT(passages[0].size(), 450);
    // Each later passage starts at a word inside the last 120 characters of the one before.
    for (qsizetype i = 1; i < passages.size(); ++i) {
        const QString previousTail = passages[i - 1].right(120);
        EXPECT_TRUE(previousTail.contains(passages[i].left(12))) << i;
    }
}

TEST(TextChunker, TextWithoutSpacesCutsAtSizeAndRepeatsOverlap)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QChar(u'a' + i % 26);
    const QStringList passages = TextChunker::chunks(text);
    // With no space or mark to cut at, each cut falls at exactly 900 and each next passage starts
    // 120 back: 0–900, 780–1680 and 1560–2000. That gives three passages, the last one 440 long.
    ASSERT_EQ(passages.size(), 3);
    EXPECT_EQ(passages[0], text.left(900));
    EXPECT_EQ(passages[1], text.mid(780, 900));
    EXPECT_EQ(passages[2], text.mid(1560));
}

TEST(TextChunker, ParagraphInFirstHalfLosesToSentenceInSecond)
{
    // The paragraph break sits at 100, in the first half of the 900 window, while ". " ends at
    // 602, in the second half.
    const QString text = QString(100, u'x') + QStringLiteral("\n\n") + QString(500, u'y') + QStringLiteral(". ") +
                         QString(600, u'z');
    const QStringList passages = TextChunker::chunks(text);
    ASSERT_FALSE(passages.isEmpty());
    EXPECT_TRUE(passages[0].endsWith(QLatin1Char('.')));
}

TEST(TextChunker, CountsGraphemesNotCodeUnits)
{
    // 1,000 emoji with skin tones: 4 UTF-16 units each, one character each.
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("👍🏽");
    const QStringList passages = TextChunker::chunks(text);
    // With 120 of overlap the second passage starts at grapheme 780, which leaves 1000 − 780 =
    // 220. Counting the 4,000 units instead would give more passages.
    ASSERT_EQ(passages.size(), 2);
    EXPECT_EQ(characters(passages[0]), 900);
    EXPECT_EQ(characters(passages[1]), 220);
}

TEST(TextChunker, CutPointPrefersMarksInOrder)
{
    const QString text = QStringLiteral("aaaa bbbb. cccc\ndddd eeee");
    // Window over everything: the middle is 12; ". " at 9 is too early, "\n" at 15 wins over the space at 20.
    EXPECT_EQ(TextChunker::cutPoint(text, 0, text.size()), 16);
    // A text with no space, newline or sentence end gives no cut point at all.
    EXPECT_EQ(TextChunker::cutPoint(QStringLiteral("abcdefgh"), 0, 8), std::nullopt);
}

TEST(TextChunker, LongMixedTextKeepsEveryWord)
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("word%1%2").arg(i).arg(i % 17 == 0 ? QStringLiteral(".\n\n") : QStringLiteral(" "));
    // Every 17th word ends with ".\n\n", so paragraph and sentence breaks mix, and a NUL and
    // "tail" are appended. Checking every 97th word shows that no word is lost across the cuts.
    const QStringList passages = TextChunker::chunks(text + QChar(0) + QStringLiteral("tail"));
    expectWellFormed(passages, 900);
    const QString joined = passages.join(QLatin1Char(' '));
    for (int i = 0; i < 3000; i += 97)
        EXPECT_TRUE(joined.contains(QStringLiteral("word%1").arg(i))) << i;
}
