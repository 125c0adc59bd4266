/*
 * Looks up the current user's GECOS field with the reentrant password-database call and keeps only
 * the text before its first comma.
 */
#include "AccountName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString AccountName::fromGecos(const QByteArray& gecos)
{
    const qsizetype comma = gecos.indexOf(',');
    return QString::fromUtf8(comma < 0 ? gecos : gecos.left(comma));
}

QString AccountName::fullName()
{
    // sysconf may report no limit, so a fixed buffer size is used instead.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(size_t(size), '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return {};
    return fromGecos(QByteArray(found->pw_gecos));
}
