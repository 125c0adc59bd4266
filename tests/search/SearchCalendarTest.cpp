#include "search/SearchCalendar.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
using Unit = SearchCalendar::Unit;

// The zone is a function-local static, so it is built once and shared by every helper. If the
// time-zone data is missing, every date below is made in an invalid zone.
const QTimeZone& berlin()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// Wall-clock time in Berlin. For example, at(2024, 6, 12, 15, 30) is 13:30 UTC, because June is
// summer time.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin());
}

// Weekday 1 is Sunday in this numbering (Sunday 1 through Saturday 7, as tested below), so the
// default week starts on Sunday.
SearchCalendar calendar(int firstWeekday = 1)
{
    return SearchCalendar(berlin(), firstWeekday, QLocale(QLocale::English, QLocale::UnitedStates));
}

std::string show(const std::optional<QDateTime>& date)
{
    return date ? date->toString(Qt::ISODate).toStdString() : std::string("<none>");
}
} // namespace

TEST(SearchCalendar, KeepsTheWallClockAcrossDaylightSaving)
{
    // This stops the test at once, so a missing zone database is reported as such rather than as
    // wrong dates.
    ASSERT_TRUE(berlin().isValid()) << "the time-zone database (tzdata) is missing";
    const QDateTime summer = at(2024, 6, 12, 15, 30); // UTC+2
    // Three months back lands on 12 March, before the spring change, when Berlin is on standard
    // time.
    const auto spring = calendar().adding(Unit::Month, -3, summer);
    ASSERT_TRUE(spring);
    EXPECT_EQ(*spring, at(2024, 3, 12, 15, 30)) << show(spring);
    // Still 15:30 on the wall, so one hour less than three months of seconds.
    EXPECT_EQ(spring->toUTC().time(), QTime(14, 30));

    // Day arithmetic across the spring change (31 March 2024) too.
    EXPECT_EQ(calendar().adding(Unit::Day, -14, at(2024, 4, 5, 15, 30)), at(2024, 3, 22, 15, 30));
    // The day of the spring change still starts at local midnight, because the clocks jump later
    // that morning.
    EXPECT_EQ(calendar().startOfDay(at(2024, 3, 31, 12)), at(2024, 3, 31));
}

TEST(SearchCalendar, IntervalsFollowTheFirstWeekday)
{
    const QDateTime wednesday = at(2024, 6, 12, 15, 30);
    struct Case {
        Unit unit;
        int firstWeekday;
        QDateTime start, end;
    };
    // The end is always the start of the next unit. For example, with firstWeekday 2 (Monday),
    // Wednesday 12 June steps back two days to Monday 10 June, and the week ends seven days later
    // on 17 June.
    const Case cases[] = {
        {Unit::Day, 1, at(2024, 6, 12), at(2024, 6, 13)},
        {Unit::Week, 1, at(2024, 6, 9), at(2024, 6, 16)},  // Sunday first
        {Unit::Week, 2, at(2024, 6, 10), at(2024, 6, 17)}, // Monday first
        {Unit::Week, 7, at(2024, 6, 8), at(2024, 6, 15)},  // Saturday first
        {Unit::Week, 4, at(2024, 6, 12), at(2024, 6, 19)}, // Wednesday first: today starts the week
        {Unit::Month, 1, at(2024, 6, 1), at(2024, 7, 1)},
        {Unit::Year, 1, at(2024, 1, 1), at(2025, 1, 1)},
    };
    for (const Case& c : cases) {
        // The first weekday is fixed when the calendar is constructed, so each case builds its own
        // calendar.
        const auto range = calendar(c.firstWeekday).interval(c.unit, wednesday);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->start, c.start) << int(c.unit) << " " << c.firstWeekday << " " << show(range->start);
        EXPECT_EQ(range->end, c.end) << int(c.unit) << " " << c.firstWeekday << " " << show(range->end);
    }
    // A week around the autumn change is still seven calendar days.
    const auto autumn = calendar(2).interval(Unit::Week, at(2024, 10, 30));
    ASSERT_TRUE(autumn);
    EXPECT_EQ(autumn->start, at(2024, 10, 28));
    // 27 October 2024 is the Sunday of the autumn change. With Monday first, its week began on 21
    // October, so that week contains the 25-hour day.
    EXPECT_EQ(calendar(2).interval(Unit::Week, at(2024, 10, 27, 12))->start, at(2024, 10, 21));
}

TEST(SearchCalendar, CountsWeekdaysFromSunday)
{
    EXPECT_EQ(calendar().weekday(at(2024, 6, 9)), 1);  // Sunday
    EXPECT_EQ(calendar().weekday(at(2024, 6, 12)), 4); // Wednesday
    EXPECT_EQ(calendar().weekday(at(2024, 6, 15)), 7); // Saturday
    // Qt numbers Monday as 1 and Sunday as 7. The mapping shifts this to the Sunday-first
    // numbering: Monday becomes 2 and Sunday becomes 1.
    EXPECT_EQ(SearchCalendar::weekdayFromQt(Qt::Monday), 2);
    EXPECT_EQ(SearchCalendar::weekdayFromQt(Qt::Sunday), 1);
    // The weekday is the zone's: 23:30 UTC on a Saturday is Sunday in Berlin.
    EXPECT_EQ(calendar().weekday(QDateTime(QDate(2024, 6, 8), QTime(23, 30), Qt::UTC)), 1);
}

TEST(SearchCalendar, HugeCountsFailInsteadOfWrapping)
{
    const QDateTime now = at(2024, 6, 12, 15, 30);
    // 2^32 + 1 would wrap to 1 in an int.
    EXPECT_FALSE(calendar().adding(Unit::Year, -4294967297LL, now));
    EXPECT_FALSE(calendar().adding(Unit::Month, -4294967297LL, now));
    // Half of INT64_MIN weeks times seven days cannot fit in 64 bits, so the multiplication itself
    // must be checked, not just the final date.
    EXPECT_FALSE(calendar().adding(Unit::Week, INT64_MIN / 2, now));
    EXPECT_FALSE(calendar().adding(Unit::Day, INT64_MAX, now));
    // Large but representable counts still work.
    EXPECT_EQ(calendar().adding(Unit::Year, -1000, now), at(1024, 6, 12, 15, 30));
    // Three million days is about 8,214 years, which reaches well before year 1 but is still
    // inside QDateTime's range.
    EXPECT_TRUE(calendar().adding(Unit::Day, -3'000'000, now));
    // Impossible dates give no value rather than rolling over into March. 2024 is a leap year, so
    // 29 February exists.
    EXPECT_FALSE(calendar().date(2024, 2, 30));
    EXPECT_EQ(calendar().date(2024, 2, 29), at(2024, 2, 29));
}

TEST(SearchCalendar, PlainLocalesCountAsAmericanEnglish)
{
    // The C locale has no month names of its own, so it is replaced by American English.
    const SearchCalendar plain(berlin(), 1, QLocale::c());
    EXPECT_EQ(plain.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(plain.monthName(3), QStringLiteral("March"));
    EXPECT_EQ(SearchCalendar(berlin(), 1, QLocale(QLocale::German, QLocale::Germany)).monthName(3),
              QStringLiteral("März"));

    // The default locale is restored before any assertion runs, so a failing check cannot leave
    // the C locale as the default for later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale::c());
    // current() reads the process default locale. Set to C, it falls back to American English and
    // to a Sunday-first week.
    const SearchCalendar current = SearchCalendar::current();
    QLocale::setDefault(previous);
    EXPECT_EQ(current.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(current.firstWeekday(), 1);

    // Out-of-range first weekdays and zones fall back instead of failing.
    EXPECT_EQ(SearchCalendar(berlin(), 0, QLocale()).firstWeekday(), 1);
    // An unknown zone name gives an invalid QTimeZone, and the calendar uses UTC in its place.
    EXPECT_EQ(SearchCalendar(QTimeZone("No/Such_Zone"), 2, QLocale()).timeZone(), QTimeZone::utc());
}
