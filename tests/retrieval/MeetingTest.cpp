/*
 * Checks the Meeting and LiveAnswer records. Meeting::create sets a new 36-character id, the start
 * time and the optional locale and leaves everything else empty. A default LiveAnswer gets a new
 * id and a creation time no earlier than the moment before it was built. Equality and qHash reach
 * nested fields such as a bullet's origin inside the optional enhanced notes and the citations
 * list, so the records can key QHash and QSet.
 */
#include "retrieval/Meeting.h"
#include "retrieval/LiveAnswer.h"
#include "support/QtPrinters.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

TEST(Meeting, CreateGivesAFreshIDAndNothingElse)
{
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const Meeting a = Meeting::create(started, QStringLiteral("en_US"));
    const Meeting b = Meeting::create(started, std::nullopt);
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.started, started);
    EXPECT_EQ(a.locale, QStringLiteral("en_US"));
    EXPECT_TRUE(a.title.isEmpty());
    EXPECT_TRUE(a.userNotes.isEmpty());
    EXPECT_FALSE(a.ended || a.enhanced || a.enhancedAt);
}

TEST(Meeting, MeetingsDifferingInOneBulletOriginDiffer)
{
    Meeting a = Meeting::create(QDateTime::currentDateTimeUtc(), std::nullopt);
    a.enhanced = EnhancedNotes{"T", "", {{"H", {{"point", "user"}}}}, {}, {}};
    Meeting b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.enhanced->sections[0].bullets[0].origin = QStringLiteral("ai");
    EXPECT_NE(a, b);
    // Equality tells the two meetings apart, so each key keeps its own value.
    QHash<Meeting, int> byMeeting{{a, 1}, {b, 2}};
    EXPECT_EQ(byMeeting.value(a), 1);
    EXPECT_EQ(byMeeting.value(b), 2);
    // An absent value differs from a present one.
    Meeting c = a;
    c.enhanced.reset();
    // A reset optional compares unequal to a filled one, so three distinct meetings fill the set.
    EXPECT_NE(a, c);
    EXPECT_EQ(QSet<Meeting>({a, b, c}).size(), 3);
}

TEST(LiveAnswer, DefaultsToAFreshIDAndNow)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const LiveAnswer a;
    const LiveAnswer b;
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_NE(a.id, b.id);
    EXPECT_GE(a.created, before);
    LiveAnswer c = a;
    EXPECT_EQ(qHash(c), qHash(a));
    c.citations.append(Citation{});
    EXPECT_NE(c, a);
}
