#include "DisplayLocale.h"

QLocale DisplayLocale::effective(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString DisplayLocale::identifier()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString DisplayLocale::longDateShortTime(const QDateTime& date, const QLocale& locale, const QTimeZone& zone)
{
    const QLocale used = effective(locale);
    const QDateTime local = date.toTimeZone(zone);
    const QString joint = used.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(" ");
    return used.toString(local.date(), QLocale::LongFormat) + joint + used.toString(local.time(), QLocale::ShortFormat);
}

void DisplayLocale::apply()
{
    QLocale::setDefault(effective(QLocale::system()));
}
