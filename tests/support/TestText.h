#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// Short spellings for the UTF-8 literals of table tests.
inline QString q(const char* utf8) { return QString::fromUtf8(utf8); }

inline QStringList list(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items)
        result.append(QString::fromUtf8(item));
    return result;
}
