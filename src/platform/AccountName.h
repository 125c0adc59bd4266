#pragma once

#include <QByteArray>
#include <QString>

// The account's full name as the password database gives it.
namespace AccountName {
// The first comma-separated field of the user's GECOS entry; empty when the
// account has none or cannot be looked up.
QString fullName();
// The first field of a GECOS text ("Ann Lee,Room 4,,"), decoded as UTF-8.
QString fromGecos(const QByteArray& gecos);
} // namespace AccountName
