#include "DateTexts.h"

#include "platform/DisplayLocale.h"

#include <QRegularExpression>

namespace {
// The locale's long date format without its weekday and with abbreviated
// month names ("MMM d, yyyy" in English).
QString abbreviatedFormat(const QLocale& locale)
{
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}
} // namespace

QString DateTexts::abbreviatedDate(const QDateTime& date, const QLocale& locale, const QTimeZone& zone)
{
    const QLocale used = DisplayLocale::effective(locale);
    return used.toString(date.toTimeZone(zone).date(), abbreviatedFormat(used));
}

QString DateTexts::completeDateShortTime(const QDateTime& date, const QLocale& locale, const QTimeZone& zone)
{
    return DisplayLocale::longDateShortTime(date, locale, zone);
}
