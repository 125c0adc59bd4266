/*
 * Formats sizes, counts and relative times. fileSize and compactCount both pick the largest unit
 * the magnitude reaches, round, and step up one unit when rounding reaches 1000. trimmedNumber
 * then drops trailing zeros in the locale's own digits. relativeNamed measures the distance
 * between two local times in seconds, then in calendar days and months, and picks the first unit
 * that fits.
 */
#include "Formatters.h"

#include <QDate>
#include <QRegularExpression>

#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace {
// Writes `value` with at most `decimals` digits after the point, dropping
// trailing zeros (and the point when nothing is left after it).
QString trimmedNumber(double value, int decimals, const QLocale& locale)
{
    // The locale rounds to `decimals` places first, so "1.50" becomes "1.5" and "2.00" becomes "2"
    // once the zeros are stripped.
    QString text = locale.toString(value, 'f', decimals);
    if (decimals == 0)
        return text;
    const QString point = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0)
        return text;
    qsizetype end = text.size();
    while (end > at + point.size() && text[end - 1] == locale.zeroDigit()[0])
        --end;
    if (end == at + point.size())
        end = at;
    return text.left(end);
}

// nearbyint follows the current rounding mode, so the mode is set to nearest (ties go to even) and
// then restored. With it, 2.5 rounds to 2 and 3.5 to 4.
double roundHalfEven(double value)
{
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    return rounded;
}

// std::round sends halves away from zero: 1.25 at one decimal becomes 12.5, then 13, then 1.3.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString unitWord(int64_t amount, const char* one, const char* many)
{
    return QString::number(amount) + QLatin1Char(' ') + QLatin1String(amount == 1 ? one : many);
}

QString relative(int64_t amount, bool future, const char* one, const char* many)
{
    const QString words = unitWord(amount, one, many);
    return future ? QStringLiteral("in ") + words : words + QStringLiteral(" ago");
}

// Whole calendar days from `from` to `to` (both local), as a calendar counts them.
int64_t wholeDays(const QDateTime& from, const QDateTime& to)
{
    int64_t days = from.date().daysTo(to.date());
    // daysTo counts date changes only, so this takes one off when the time of day has not come
    // round yet. From 23:00 to 01:00 the next day is 0 days.
    if (days > 0 && from.addDays(days) > to)
        --days;
    return days;
}

int64_t wholeMonths(const QDateTime& from, const QDateTime& to)
{
    int64_t months = int64_t(to.date().year() - from.date().year()) * 12 + (to.date().month() - from.date().month());
    // Takes a month off in the same way: from 31 January to 15 February, addMonths gives the end
    // of February, which is later than `to`, so the result is 0.
    if (months > 0 && from.addMonths(int(months)) > to)
        --months;
    return months;
}
} // namespace

namespace Formatters {

QString fileSize(int64_t bytes, const QLocale& locale)
{
    // Zero reads as GNOME Files writes it (GLib's g_format_size): "0 bytes".
    const bool negative = bytes < 0;
    // The magnitude as a double is exact enough for any displayed precision.
    const double magnitude = negative ? -double(bytes) : double(bytes);
    const QString sign = negative ? locale.negativeSign() : QString();
    // Below 1000, the value is written in whole bytes, and only exactly 1 takes the singular.
    if (magnitude < 1000) {
        const int64_t whole = int64_t(magnitude);
        return sign + locale.toString(qlonglong(whole)) + (whole == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static const Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2},
                                 {"TB", 1e12, 2}, {"PB", 1e15, 2}, {"EB", 1e18, 2}};
    constexpr int last = int(std::size(units)) - 1;
    int index = 0;
    while (index < last && magnitude >= units[index + 1].size)
        ++index;
    double value = roundTo(magnitude / units[index].size, units[index].decimals);
    // Rounding can reach the next unit. 999,960 bytes is 999.96 KB, which rounds to 1000, so it is
    // redone in MB as 0.99996, which rounds to 1.0 and reads "1 MB".
    if (value >= 1000 && index < last) {
        ++index;
        value = roundTo(magnitude / units[index].size, units[index].decimals);
    }
    return sign + trimmedNumber(value, units[index].decimals, locale) + QLatin1Char(' ') +
           QLatin1String(units[index].name);
}

QString abbreviatedDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Removes the four-letter weekday field together with any comma or period and spaces after it,
    // then shortens full month names to abbreviations.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

QString count(int64_t value, const QLocale& locale) { return locale.toString(qlonglong(value)); }

QString counted(int64_t value, const QString& one, const QString& many, const QLocale& locale)
{
    return count(value, locale) + QLatin1Char(' ') + (value == 1 ? one : many);
}

QString compactCount(int64_t value, const QLocale& locale)
{
    const bool negative = value < 0;
    const double magnitude = negative ? -double(value) : double(value);
    if (magnitude < 1000)
        return locale.toString(qlonglong(value));
    struct Unit {
        const char* suffix;
        double size;
    };
    static const Unit units[] = {{"K", 1e3}, {"M", 1e6}, {"B", 1e9}, {"T", 1e12}};
    constexpr int last = int(std::size(units)) - 1;
    int index = 0;
    while (index < last && magnitude >= units[index + 1].size)
        ++index;
    auto rounded = [&](int i) {
        const double scaled = magnitude / units[i].size;
        // Below ten, the value keeps one decimal and ties go to even: 1,250 becomes 1.25, then
        // 12.5, then 12, and reads "1.2K".
        return scaled < 10 ? roundHalfEven(scaled * 10) / 10 : roundHalfEven(scaled);
    };
    double shown = rounded(index);
    // 999,600 rounds to 1000K, so it is redone in millions: 0.9996 becomes 1.0, and trimmedNumber
    // writes "1M".
    if (shown >= 1000 && index < last)
        shown = rounded(++index);
    const QString sign = negative ? locale.negativeSign() : QString();
    return sign + trimmedNumber(shown, shown < 10 ? 1 : 0, locale) + QLatin1String(units[index].suffix);
}

QString relativeNamed(const QDateTime& date, const QDateTime& now)
{
    // Both times are taken in local time, so days and months follow the user's calendar.
    const QDateTime a = date.toLocalTime();
    const QDateTime b = now.toLocalTime();
    const bool future = a > b;
    const QDateTime from = future ? b : a;
    const QDateTime to = future ? a : b;
    // `from` is never later than `to`, so the difference is never negative, and anything under a
    // second reads "now".
    const int64_t seconds = from.secsTo(to);
    if (seconds < 1)
        return QStringLiteral("now");
    if (seconds < 60)
        return relative(seconds, future, "second", "seconds");
    if (seconds < 3600)
        return relative(seconds / 60, future, "minute", "minutes");
    if (seconds < 86400)
        return relative(seconds / 3600, future, "hour", "hours");
    // At least a full day of seconds has passed here, so the day count is kept at one or more.
    const int64_t days = std::max<int64_t>(1, wholeDays(from, to));
    if (days < 7) {
        if (days == 1)
            return future ? QStringLiteral("tomorrow") : QStringLiteral("yesterday");
        return relative(days, future, "day", "days");
    }
    const int64_t months = wholeMonths(from, to);
    if (months < 1) {
        // Whole weeks come from integer division: 13 days gives 1, which reads "last week".
        const int64_t weeks = days / 7;
        if (weeks == 1)
            return future ? QStringLiteral("next week") : QStringLiteral("last week");
        return relative(weeks, future, "week", "weeks");
    }
    if (months < 12) {
        if (months == 1)
            return future ? QStringLiteral("next month") : QStringLiteral("last month");
        return relative(months, future, "month", "months");
    }
    // 25 months gives 2 years, which reads "2 years ago".
    const int64_t years = months / 12;
    if (years == 1)
        return future ? QStringLiteral("next year") : QStringLiteral("last year");
    return relative(years, future, "year", "years");
}

} // namespace Formatters
