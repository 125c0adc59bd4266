/*
 * Resolves a two-valued colour for an appearance; the system accent is read afresh from the
 * application palette instead.
 */
#include "ThemeColor.h"

#include <QGuiApplication>
#include <QPalette>

ThemeColor ThemeColor::systemAccent()
{
    ThemeColor color;
    color.followsAccent = true;
    return color;
}

QColor ThemeColor::resolved(bool darkAppearance) const
{
    if (followsAccent)
        return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    return darkAppearance ? dark : light;
}
