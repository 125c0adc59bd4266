#pragma once

#include <QLocale>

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
} // namespace DisplayLocale
