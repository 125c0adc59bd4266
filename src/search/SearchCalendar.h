#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

// The calendar in which a request's dates are read: Gregorian days, weeks,
// months and years counted in one time zone, weeks starting on a given day, and
// the locale whose month names label month ranges. Arithmetic keeps the wall
// clock of the zone (three months back from 15:30 is 15:30 again, whatever the
// daylight-saving rules did in between) and fails instead of wrapping when a
// date would leave the range a QDateTime holds. Immutable; safe to share.
class SearchCalendar {
public:
    enum class Unit { Day, Week, Month, Year };

    // Start and end (exclusive) of one calendar day, week, month or year.
    struct Interval {
        QDateTime start;
        QDateTime end;
        bool operator==(const Interval&) const = default;
    };

    // `firstWeekday` counts 1 for Sunday up to 7 for Saturday (unlike
    // Qt::DayOfWeek, which gives Monday 1); values outside 1…7 mean Sunday.
    SearchCalendar(QTimeZone timeZone, int firstWeekday, QLocale locale);

    // The user's calendar: the system time zone and the default locale with its
    // first day of the week; a "C" or "POSIX" locale counts as American English.
    static SearchCalendar current();
    // The locale itself when it names a language, else American English.
    static QLocale usableLocale(const QLocale& locale);
    // Qt's day number (Monday 1 … Sunday 7) as the calendar's (Sunday 1 … Saturday 7).
    static int weekdayFromQt(Qt::DayOfWeek day);

    const QTimeZone& timeZone() const { return zone_; }
    int firstWeekday() const { return firstWeekday_; }
    const QLocale& locale() const { return locale_; }

    // `instant` as a date and time in the calendar's zone.
    QDateTime local(const QDateTime& instant) const;
    // Midnight starting the day that contains `instant` (or the first moment of
    // that day when midnight does not exist in the zone).
    QDateTime startOfDay(const QDateTime& instant) const;
    // `instant` moved by `count` units (negative counts go back). None when the
    // count is too large for any date or the result is out of range.
    std::optional<QDateTime> adding(Unit unit, int64_t count, const QDateTime& instant) const;
    // The day, week, month or year that contains `instant`.
    std::optional<Interval> interval(Unit unit, const QDateTime& instant) const;
    // Day of the week of `instant`: 1 for Sunday up to 7 for Saturday.
    int weekday(const QDateTime& instant) const;
    int year(const QDateTime& instant) const;
    int month(const QDateTime& instant) const;
    // Midnight starting the given day, or none when there is no such day.
    std::optional<QDateTime> date(int year, int month, int day) const;
    // The month's stand-alone name in the calendar's locale ("March").
    QString monthName(int month) const;

private:
    QDateTime dayStart(const QDate& date) const;

    QTimeZone zone_;
    int firstWeekday_;
    QLocale locale_;
};
