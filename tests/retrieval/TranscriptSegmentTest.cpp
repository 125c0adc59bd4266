/*
 * Tests the speaker names and the segment value type: parsing and printing of speaker names,
 * equality and hashing that include the row id, formatting of start times as labels, joining
 * segments into transcript text, and stable sorting by start. Each table puts odd inputs
 * (negative, NaN and infinite times, blank or padded texts, out-of-order lines) beside ordinary
 * ones and names each row in the failure message.
 */
#include "retrieval/TranscriptSegment.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Every segment lasts two seconds from its start, so rows give only the start; a NaN or infinite
// start gives an end of the same kind.
TranscriptSegment line(Speaker speaker, double start, const char* text, int64_t id = 0)
{
    return {id, QStringLiteral("m"), speaker, start, start + 2, q(text)};
}
} // namespace

// fromString matches only the exact stored names: other case, a trailing space, an empty string or
// the label "you" all give nullopt.
TEST(Speakers, StoredNamesAndLabels)
{
    EXPECT_EQ(Speakers::toString(Speaker::Me), "me");
    EXPECT_EQ(Speakers::toString(Speaker::Them), "them");
    EXPECT_EQ(Speakers::label(Speaker::Me), "You");
    EXPECT_EQ(Speakers::label(Speaker::Them), "Them");
    EXPECT_EQ(Speakers::fromString("me"), Speaker::Me);
    EXPECT_EQ(Speakers::fromString("them"), Speaker::Them);
    for (const char* other : {"Me", "ME", "them ", "", "you"})
        EXPECT_EQ(Speakers::fromString(q(other)), std::nullopt) << other;
}

// Copies compare and hash equal until only the id changes. Then they differ, so a set of a, b and
// a holds two.
TEST(TranscriptSegment, EqualityAndHashIncludeTheRowID)
{
    const TranscriptSegment a = line(Speaker::Me, 1, "hello", 1);
    TranscriptSegment b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.id = 2;
    EXPECT_NE(a, b);
    EXPECT_EQ(QSet<TranscriptSegment>({a, b, a}).size(), 2);
}

// Labels truncate rather than round (59.9 gives 00:59, 3599.99 gives 59:59) and gain an hour field
// from 3600 on. Negative, NaN and minus-infinite times show 00:00, while infinity and 1e300 give
// the same capped label.
TEST(TranscriptSegment, TimestampLabels)
{
    const struct {
        double seconds;
        const char* label;
    } cases[] = {
        {0, "00:00"},
        {59.9, "00:59"},
        {60, "01:00"},
        {90, "01:30"},
        {3599, "59:59"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {3661.5, "1:01:01"},
        {36000, "10:00:00"},
        {-5, "00:00"},
        {-0.5, "00:00"},
        {kNaN, "00:00"},
        {-kInfinity, "00:00"},
        {kInfinity, "2562047788015215:30:07"},
        {1e300, "2562047788015215:30:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptSegment::timestampLabel(c.seconds), q(c.label)) << c.seconds;
}

// A paragraph gathers lines of one speaker until a line starts 90 s or more after the paragraph's
// first line: 89.9 joins, 90 opens a new one. Blank lines neither print nor break a paragraph.
// Lines with NaN starts go last, each in its own paragraph.
TEST(TranscriptSegment, TranscriptTextTable)
{
    const Speaker me = Speaker::Me;
    const Speaker them = Speaker::Them;
    const struct {
        const char* name;
        QList<TranscriptSegment> segments;
        const char* text;
    } cases[] = {
        {"empty", {}, ""},
        {"all blank", {line(me, 0, "  "), line(them, 3, "\n\t")}, ""},
        {"one speaker within 90 s from the paragraph's first line",
         {line(me, 0, "a"), line(me, 30, "b"), line(me, 60, "c"), line(me, 89.9, "d"), line(me, 90, "e")},
         "[00:00] You: a b c d\n[01:30] You: e"},
        {"alternating speakers",
         {line(me, 0, "hi"), line(them, 1, "hello"), line(me, 2, "how are things")},
         "[00:00] You: hi\n[00:01] Them: hello\n[00:02] You: how are things"},
        {"a blank line does not split a paragraph",
         {line(them, 0, "one"), line(me, 1, "   "), line(them, 2, "two")},
         "[00:00] Them: one two"},
        {"out of order",
         {line(them, 20, "later"), line(me, 5, "first")},
         "[00:05] You: first\n[00:20] Them: later"},
        {"texts trimmed", {line(me, 0, "\n  padded \t"), line(me, 1, " more ")}, "[00:00] You: padded more"},
        {"past an hour", {line(them, 3725, "late")}, "[1:02:05] Them: late"},
        {"negative times",
         {line(me, -30, "early"), line(them, 0, "on time")},
         "[00:00] You: early\n[00:00] Them: on time"},
        {"NaN starts last and alone",
         {line(me, kNaN, "lost"), line(me, 1, "a"), line(me, kNaN, "also lost")},
         "[00:01] You: a\n[00:00] You: lost\n[00:00] You: also lost"},
        {"infinite start",
         {line(me, kInfinity, "far"), line(me, kInfinity, "away")},
         "[2562047788015215:30:07] You: far\n[2562047788015215:30:07] You: away"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptSegment::transcriptText(c.segments), q(c.text)) << c.name;
}

TEST(TranscriptSegment, SortByStartIsStable)
{
    QList<TranscriptSegment> segments;
    // Starts cycle 0, 1, 2 over ids 0 to 39 in id order, with NaN ids 99 prepended and 100
    // appended. A stable sort must keep id order among equal starts and put both NaNs last, 99
    // before 100.
    for (int i = 0; i < 40; ++i) // many equal starts, given in id order
        segments.append(line(i % 2 ? Speaker::Me : Speaker::Them, double(i % 3), "x", i));
    segments.append(line(Speaker::Me, kNaN, "x", 100));
    segments.prepend(line(Speaker::Me, kNaN, "x", 99));
    const QList<TranscriptSegment> sorted = TranscriptSegment::sortedByStart(segments);
    ASSERT_EQ(sorted.size(), segments.size());
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const TranscriptSegment& a = sorted[i - 1];
        const TranscriptSegment& b = sorted[i];
        // Once a NaN start appears, every later start must be NaN too, and NaN rows must keep
        // their id order.
        if (std::isnan(a.start) || std::isnan(b.start)) {
            EXPECT_TRUE(std::isnan(b.start)) << i;
            if (std::isnan(a.start)) {
                EXPECT_LT(a.id, b.id) << i;
            }
            continue;
        }
        EXPECT_LE(a.start, b.start) << i;
        if (a.start == b.start) {
            EXPECT_LT(a.id, b.id) << "equal starts keep their order at " << i;
        }
    }
    EXPECT_EQ(sorted.last().id, 100);
}
