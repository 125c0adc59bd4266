/*
 * Maps each ScreenID to a stable name and back. all lists the ids in enum order, toString switches
 * over each id, and fromString searches all for a name that toString gives. A name resolves only
 * when its id appears in both all and toString.
 */
#include "ScreenID.h"

namespace ScreenIDs {
const QList<ScreenID>& all()
{
    using S = ScreenID;
    static const QList<S> ids = {S::Home,        S::Search,  S::Ask,        S::Recents,
                                 S::Kind,        S::LargeFiles, S::Screenshots, S::Sources,
                                 S::Duplicates,  S::Cleanup, S::Meetings,   S::Folder};
    return ids;
}

QString toString(ScreenID id)
{
    using S = ScreenID;
    switch (id) {
    case S::Home:
        return QStringLiteral("home");
    case S::Search:
        return QStringLiteral("search");
    case S::Ask:
        return QStringLiteral("ask");
    case S::Recents:
        return QStringLiteral("recents");
    case S::Kind:
        return QStringLiteral("kind");
    case S::LargeFiles:
        return QStringLiteral("largeFiles");
    case S::Screenshots:
        return QStringLiteral("screenshots");
    case S::Sources:
        return QStringLiteral("sources");
    case S::Duplicates:
        return QStringLiteral("duplicates");
    case S::Cleanup:
        return QStringLiteral("cleanup");
    case S::Meetings:
        return QStringLiteral("meetings");
    case S::Folder:
        return QStringLiteral("folder");
    }
    // Reached only for a value outside the enum, which gives an empty name.
    return {};
}

std::optional<ScreenID> fromString(const QString& name)
{
    for (ScreenID id : all()) {
        if (toString(id) == name)
            return id;
    }
    // Names are matched exactly, so "largefiles" or an unknown name gives nullopt.
    return std::nullopt;
}
} // namespace ScreenIDs
