#pragma once

#include "platform/DisplayLocale.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>

// The texts of sizes, counts and relative times, in the user's locale (as
// DisplayLocale takes it).
namespace Formatters {

// A byte count in the file-size style, in decimal units: "0 bytes", "1 byte",
// "532 bytes", "4 KB", "1.2 MB", "1.23 GB". Kilobytes carry no decimals,
// megabytes one, larger units two; trailing zeros are dropped.
QString fileSize(int64_t bytes, const QLocale& locale = DisplayLocale::current());

// The locale's date without weekday and with abbreviated month names, in
// the locale's own order: "MMM d, yyyy" in English, "d. MMM yyyy" in German.
QString abbreviatedDateFormat(const QLocale& locale = DisplayLocale::current());

// A count with the locale's digit grouping: 1,234.
QString count(int64_t value, const QLocale& locale = DisplayLocale::current());

// A count and the word that agrees with it: "1 item", "0 items", "1,234 items".
QString counted(int64_t value, const QString& one, const QString& many,
                const QLocale& locale = DisplayLocale::current());

// A count in the compact short notation: counts under 1,000 in full, then
// "1.2K", "12K", "123K", "3M", "1.5B", "2T" (one decimal only below ten).
QString compactCount(int64_t value, const QLocale& locale = DisplayLocale::current());

// `date` relative to `now` in named presentation with full unit words:
// "now", "5 minutes ago", "in 2 hours", "yesterday", "tomorrow", "3 days ago",
// "last week", "2 weeks ago", "last month", "last year".
QString relativeNamed(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace Formatters
