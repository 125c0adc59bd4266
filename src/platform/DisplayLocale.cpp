#include "DisplayLocale.h"

QLocale DisplayLocale::effective(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

void DisplayLocale::apply()
{
    QLocale::setDefault(effective(QLocale::system()));
}
