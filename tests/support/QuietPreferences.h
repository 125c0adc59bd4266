#pragma once

#include <QJsonObject>
#include <QString>

// Preferences for a root model under test: no update check and no feed
// reached, and the library kept in the file `database`.
inline QJsonObject quietPreferences(const QString& database)
{
    return {{QStringLiteral("automaticallyChecksForUpdates"), false},
            {QStringLiteral("updateFeedURL"), QStringLiteral("http://127.0.0.1:9/feed.xml")},
            {QStringLiteral("OndrelDatabase"), database}};
}
