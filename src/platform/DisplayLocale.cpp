/*
 * Shows the C locale as American English, reads the user's locale name from the environment in
 * order of precedence, and writes a moment as a long date and a short time in a given zone, joined
 * by a language's joint.
 */
#include "DisplayLocale.h"

QLocale DisplayLocale::effective(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString DisplayLocale::identifier()
{
    // The first variable that is set and not empty wins, so an empty LC_ALL falls through to
    // LC_MESSAGES.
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
    // Converted to `zone` first, so the date and the time are both read there.
    const QDateTime local = date.toTimeZone(zone);
    return used.toString(local.date(), QLocale::LongFormat) + dateTimeJoint(used) +
           used.toString(local.time(), QLocale::ShortFormat);
}

QString DisplayLocale::dateTimeJoint(const QLocale& locale)
{
    return locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(" ");
}

void DisplayLocale::apply()
{
    QLocale::setDefault(effective(QLocale::system()));
}
