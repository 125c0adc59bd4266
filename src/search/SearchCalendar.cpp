/*
 * Implements the zone-bound date arithmetic in which search dates are read. The constructor
 * repairs its inputs: an invalid zone becomes UTC, a first weekday outside 1…7 becomes Sunday, and
 * a locale with no real language becomes American English, so later calls need no checks on them.
 * Each query first turns the instant into the zone through local(), then works on its date. Day
 * boundaries come from dayStart, the zone's first moment of that date. Counts are range-checked
 * before Qt's arithmetic sees them, and any invalid result comes back as an empty optional.
 */
#include "SearchCalendar.h"

#include <cstdlib>

namespace {
// The largest moves the arithmetic tries. QDateTime keeps milliseconds since
// 1970 in 64 bits (about 292 million years either way) and Qt's month and
// year arithmetic takes an int; these bounds stay well inside both, so no
// count is ever narrowed or multiplied into a wrapped value. Anything beyond
// would land outside every date a file can carry anyway.
constexpr int64_t kMaxDays = 10'000'000'000;
// 10,000,000,000 / 31 is 322,580,645, well under the int maximum of 2,147,483,647, so the int()
// casts below never narrow.
constexpr int64_t kMaxMonths = kMaxDays / 31;
// 10,000,000,000 / 366 is 27,322,404, which is also safe to pass to addYears as an int.
constexpr int64_t kMaxYears = kMaxDays / 366;

bool within(int64_t count, int64_t limit)
{
    return count >= -limit && count <= limit;
}
} // namespace

SearchCalendar::SearchCalendar(QTimeZone timeZone, int firstWeekday, QLocale locale)
    : zone_(timeZone.isValid() ? std::move(timeZone) : QTimeZone::utc()),
      firstWeekday_(firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday : 1), locale_(usableLocale(locale))
{}

SearchCalendar SearchCalendar::current()
{
    const QLocale locale = usableLocale(QLocale());
    return SearchCalendar(QTimeZone::systemTimeZone(), weekdayFromQt(locale.firstDayOfWeek()), locale);
}

QLocale SearchCalendar::usableLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

int SearchCalendar::weekdayFromQt(Qt::DayOfWeek day)
{
    // Qt numbers Monday 1 through Sunday 7. Sunday (7) gives 7 % 7 + 1 = 1, Monday (1) gives 2,
    // and Saturday (6) gives 7.
    return int(day) % 7 + 1;
}

QDateTime SearchCalendar::local(const QDateTime& instant) const
{
    return instant.toTimeZone(zone_);
}

QDateTime SearchCalendar::dayStart(const QDate& date) const
{
    return date.startOfDay(zone_);
}

QDateTime SearchCalendar::startOfDay(const QDateTime& instant) const
{
    return dayStart(local(instant).date());
}

std::optional<QDateTime> SearchCalendar::adding(Unit unit, int64_t count, const QDateTime& instant) const
{
    const QDateTime start = local(instant);
    if (!start.isValid())
        return std::nullopt;
    QDateTime result;
    switch (unit) {
    case Unit::Day:
        if (!within(count, kMaxDays))
            return std::nullopt;
        result = start.addDays(count);
        break;
    case Unit::Week:
        // The bound is divided by 7 so that count * 7 stays within kMaxDays and cannot overflow
        // int64_t.
        if (!within(count, kMaxDays / 7))
            return std::nullopt;
        result = start.addDays(count * 7);
        break;
    case Unit::Month:
        if (!within(count, kMaxMonths))
            return std::nullopt;
        result = start.addMonths(int(count));
        break;
    case Unit::Year:
        if (!within(count, kMaxYears))
            return std::nullopt;
        result = start.addYears(int(count));
        break;
    }
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<SearchCalendar::Interval> SearchCalendar::interval(Unit unit, const QDateTime& instant) const
{
    const QDate day = local(instant).date();
    if (!day.isValid())
        return std::nullopt;
    QDate first;
    QDate next;
    switch (unit) {
    case Unit::Day:
        first = day;
        next = day.addDays(1);
        break;
    case Unit::Week: {
        // This counts the days back to the week's first day, and the + 7 keeps the result
        // non-negative. For a week starting Monday (2) on a Sunday (1), (1 - 2 + 7) % 7 = 6, so
        // the week starts six days earlier.
        const int back = (weekdayFromQt(Qt::DayOfWeek(day.dayOfWeek())) - firstWeekday_ + 7) % 7;
        first = day.addDays(-back);
        next = first.addDays(7);
        break;
    }
    case Unit::Month:
        first = QDate(day.year(), day.month(), 1);
        next = first.addMonths(1);
        break;
    case Unit::Year:
        first = QDate(day.year(), 1, 1);
        next = first.addYears(1);
        break;
    }
    // An invalid first or next date yields a null QDateTime, so the check below turns it into
    // none.
    const QDateTime start = first.isValid() ? dayStart(first) : QDateTime();
    const QDateTime end = next.isValid() ? dayStart(next) : QDateTime();
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return Interval{start, end};
}

int SearchCalendar::weekday(const QDateTime& instant) const
{
    const QDate day = local(instant).date();
    // An invalid instant reads as Sunday here rather than failing.
    return day.isValid() ? weekdayFromQt(Qt::DayOfWeek(day.dayOfWeek())) : 1;
}

int SearchCalendar::year(const QDateTime& instant) const
{
    return local(instant).date().year();
}

int SearchCalendar::month(const QDateTime& instant) const
{
    return local(instant).date().month();
}

std::optional<QDateTime> SearchCalendar::date(int year, int month, int day) const
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime start = dayStart(date);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

QString SearchCalendar::monthName(int month) const
{
    return locale_.standaloneMonthName(month, QLocale::LongFormat);
}
