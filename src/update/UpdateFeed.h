#pragma once

#include "platform/UserError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A failure to read the update feed; its description is shown in the update window.
class UpdateError : public UserError {
public:
    using UserError::UserError;
};

// One release listed in the update feed.
struct UpdateRelease {
    // The version compared with ours ("version" of the item or its enclosure).
    QString version;
    // The version shown to the user ("shortVersionString"), else `version`.
    QString displayVersion;
    QString title;
    // Where the user gets it: the enclosure's address, else the item's link.
    QUrl downloadURL;
    QUrl link;

    bool operator==(const UpdateRelease& other) const = default;
};

// The RSS feed of releases ("appcast"): a channel of items, each naming its
// version in a "version" element or enclosure attribute (any namespace).
namespace UpdateFeed {
// Every item that names a version, in feed order. Fails with UpdateError when
// the bytes are not XML or not an RSS feed.
QList<UpdateRelease> parse(const QByteArray& xml);
// Compares two version texts part by part (numbers by value, words by
// letters, a number after a word): negative, zero or positive.
int compareVersions(const QString& a, const QString& b);
// The newest release newer than `current`, or none.
std::optional<UpdateRelease> newestAfter(const QList<UpdateRelease>& releases, const QString& current);
} // namespace UpdateFeed
