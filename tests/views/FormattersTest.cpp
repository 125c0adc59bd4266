/*
 * Tests the text helpers that views use for sizes, counts and relative dates, and that these
 * helpers follow the default QLocale. The table tests fix their numbers against the default
 * locale. The last test swaps the default through several process locale names and checks
 * Formatters, Theme::relativeDate, IndexingStatus and AppSettings against one another. It then
 * puts back American English, because later tests in the same process read that default.
 */
#include "views/Formatters.h"
#include "settings/AppSettings.h"
#include "views/Theme.h"
#include "index/IndexingStatus.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
TEST(FormattersTest, FileSizeInDecimalUnits)
{
    // Sizes use powers of 1000. Kilobytes are whole numbers, so 1499 gives 1 KB and 1500 gives 2
    // KB. Larger units keep three significant digits, as in 12.3 MB and 1.23 GB. A value of
    // 999,999 rounds up past 999 KB and moves to the next unit, 1 MB. Negative values keep their
    // sign.
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {0, "0 bytes"},           {1, "1 byte"},          {532, "532 bytes"},       {999, "999 bytes"},
        {1000, "1 KB"},           {1499, "1 KB"},         {1500, "2 KB"},           {4000, "4 KB"},
        {999'499, "999 KB"},      {999'999, "1 MB"},      {1'000'000, "1 MB"},      {1'200'000, "1.2 MB"},
        {12'345'678, "12.3 MB"},  {2'000'000, "2 MB"},    {1'000'000'000, "1 GB"},  {1'234'567'890, "1.23 GB"},
        {1'500'000'000'000, "1.5 TB"}, {std::numeric_limits<int64_t>::max(), "9.22 EB"}, {-4000, "-4 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Formatters::fileSize(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(FormattersTest, FileSizeFollowsTheLocaleDecimalPoint)
{
    // The decimal separator comes from the locale passed, which here is a comma.
    EXPECT_EQ(Formatters::fileSize(1'200'000, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1,2 MB"));
}

TEST(FormattersTest, CountsAndCompactCounts)
{
    // count groups thousands. counted picks the singular word only for exactly 1, so both 0 and -1
    // take the plural.
    EXPECT_EQ(Formatters::count(1234), QStringLiteral("1,234"));
    // The word agrees with the number.
    const std::vector<std::pair<int64_t, const char*>> words = {
        {0, "0 items"}, {1, "1 item"}, {2, "2 items"}, {1234, "1,234 items"}, {-1, "-1 items"}};
    for (const auto& [value, text] : words)
        EXPECT_EQ(Formatters::counted(value, QStringLiteral("item"), QStringLiteral("items")), QString::fromUtf8(text))
            << value;
    // compactCount keeps one decimal below ten of a unit, so 1234 gives 1.2K, and keeps none
    // above, so 12,345 gives 12K. Whole values drop the decimal, so 3,000,000 gives 3M. A value of
    // 999,999 rounds up to the next unit, 1M.
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {0, "0"},        {999, "999"},     {1000, "1K"},     {1234, "1.2K"},      {12'345, "12K"},
        {123'456, "123K"}, {999'999, "1M"}, {1'500'000, "1.5M"}, {3'000'000, "3M"}, {2'000'000'000, "2B"},
        {-1234, "-1.2K"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Formatters::compactCount(value), QString::fromUtf8(text)) << value;
}

TEST(FormattersTest, RelativeNamedDates)
{
    // A fixed now makes every expectation independent of when the test runs.
    const QDateTime now(QDate(2025, 3, 12), QTime(15, 0), Qt::LocalTime);
    // Per the cases, under a minute is counted in seconds. One day off is yesterday or tomorrow, 8
    // days back is last week, 15 days back is 2 weeks ago, and 40 days back is last month.
    const std::vector<std::pair<QDateTime, const char*>> cases = {
        {now, "now"},
        {now.addSecs(-30), "30 seconds ago"},
        {now.addSecs(-300), "5 minutes ago"},
        {now.addSecs(-60), "1 minute ago"},
        {now.addSecs(7200), "in 2 hours"},
        {now.addDays(-1), "yesterday"},
        {now.addDays(1), "tomorrow"},
        {now.addDays(-3), "3 days ago"},
        {now.addDays(-8), "last week"},
        {now.addDays(-15), "2 weeks ago"},
        {now.addDays(-40), "last month"},
        {now.addMonths(-5), "5 months ago"},
        {now.addDays(-400), "last year"},
        {now.addYears(-3), "3 years ago"},
    };
    for (const auto& [date, text] : cases)
        EXPECT_EQ(Formatters::relativeNamed(date, now), QString::fromUtf8(text)) << text;
}

TEST(FormattersTest, NumbersAndDatesUnderEachProcessLocale)
{
    // A locale that names no language writes as American English.
    struct Case {
        const char* processLocale;
        const char* name;
        const char* count;
        const char* size;
        const char* today;
    };
    const QDateTime now(QDate(2025, 3, 4), QTime(15, 0));
    const QDateTime earlier(QDate(2025, 3, 4), QTime(14, 5));
    // Each row pairs a process locale name with what it should yield: the locale name, a grouped
    // count, a size and today's date. C, POSIX and C.UTF-8 all fall back to en_US with a 12-hour
    // clock.
    for (const Case& c : {Case{"C", "en_US", "1,200", "1.2 MB", "Today, 2:05 PM"},
                          Case{"POSIX", "en_US", "1,200", "1.2 MB", "Today, 2:05 PM"},
                          Case{"C.UTF-8", "en_US", "1,200", "1.2 MB", "Today, 2:05 PM"},
                          Case{"en_GB.UTF-8", "en_GB", "1,200", "1.2 MB", "Today, 14:05"},
                          Case{"de_DE.UTF-8", "de_DE", "1.200", "1,2 MB", "Today, 14:05"}}) {
        SCOPED_TRACE(c.processLocale);
        // Outside the tests the default locale is the system's, which Qt
        // reads from the locale variables as it reads these names.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.processLocale)));
        EXPECT_EQ(Formatters::count(1200), QString::fromUtf8(c.count));
        EXPECT_EQ(Formatters::fileSize(1'200'000), QString::fromUtf8(c.size));
        EXPECT_EQ(Theme::relativeDate(earlier, now), QString::fromUtf8(c.today));
        // The scanning status text ends with its count formatted the same way, so it follows the
        // same locale as Formatters::count.
        EXPECT_TRUE(IndexingStatus::text(IndexingStatus::Scanning{QStringLiteral("Documents"), 1200})
                        .endsWith(QString::fromUtf8(c.count) + QStringLiteral(" items")));
        EXPECT_EQ(AppSettings::currentLocaleIdentifier(), QString::fromUtf8(c.name));
    }
    // The program makes the effective locale the default at start, for QML
    // too. The tests run under LC_ALL=C.UTF-8, which Qt takes for C.
    QLocale::setDefault(QLocale::c());
    DisplayLocale::apply();
    // Which branch runs depends on the locale environment the test binary was started in.
    if (QLocale::system().language() == QLocale::C)
        EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
    else
        EXPECT_EQ(QLocale().name(), QLocale::system().name());
    // Later tests in the same process read the default locale, so it is left as American English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
} // namespace
