#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The dates the meeting features write into texts for people and for Claude,
// in the user's locale and time zone. A "C" or "POSIX" locale writes them as
// US English does.
namespace DateTexts {

// The date alone, month abbreviated, no weekday: "Dec 13, 2026".
QString abbreviatedDate(const QDateTime& date, const QLocale& locale = QLocale(),
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

// The whole date with the weekday, then the short time:
// "Sunday, December 13, 2026 at 9:44 PM".
QString completeDateShortTime(const QDateTime& date, const QLocale& locale = QLocale(),
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace DateTexts
