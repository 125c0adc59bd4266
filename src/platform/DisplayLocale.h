#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

// The locale numbers and dates on screen are written in. It is the user's,
// except that a process locale of "C" or "POSIX" (with or without an
// encoding: Qt takes them all for the C locale) names no language and counts
// as American English: "1,200 items", "2:05 PM".
namespace DisplayLocale {
QLocale effective(const QLocale& locale);
// The effective form of the process's default locale.
inline QLocale current()
{
    return effective(QLocale());
}
// Makes the effective form of the system locale the default of the process,
// for every QLocale() in C++ and Qt.locale() in QML. The program calls it
// once at start, before any view is made.
void apply();
// The process's locale name as the user set it (LC_ALL, else LC_MESSAGES,
// else LANG), such as "en_AU.UTF-8" or "de"; empty when none is set. Unlike
// QLocale's name it is not filled in: "de" names no region.
QString identifier();
// A moment as the long date, then the short time, of the effective form of
// `locale`, read in `zone`: "Thursday, March 5, 2026 at 6:53 AM". Qt knows no
// joint pattern; English joins the two with "at", other languages with a space.
QString longDateShortTime(const QDateTime& date, const QLocale& locale, const QTimeZone& zone);
// What stands between a date and its time in `locale` (effective already):
// " at " in English, else a space.
QString dateTimeJoint(const QLocale& locale);
} // namespace DisplayLocale
