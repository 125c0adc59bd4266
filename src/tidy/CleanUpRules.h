#pragma once

#include "index/FileRecord.h"
#include "platform/FileStatus.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// One clean-up suggestion: the rule that collected its files and the files,
// largest first.
struct CleanUpCategory {
    enum class Kind { Installers, Downloads, Screenshots, Videos, Apps };

    Kind kind = Kind::Installers;
    QList<FileRecord> files;
    // What stood at each file's path when the suggestions were listed, by
    // file id (none where nothing could be looked at): a Move to Trash takes
    // only that very item, not another saved under its name since. Filled by
    // the model that lists the suggestions; the rules read no disk.
    QHash<int64_t, FileStatus> listedAs;

    // The sum of the files' sizes.
    int64_t bytes() const;

    bool operator==(const CleanUpCategory& other) const = default;
};

size_t qHash(const CleanUpCategory& category, size_t seed = 0);

namespace CleanUpKinds {
// installers, downloads, screenshots, videos, apps: the order of a result.
const QList<CleanUpCategory::Kind>& all();
QString toString(CleanUpCategory::Kind kind);
std::optional<CleanUpCategory::Kind> fromString(const QString& name);
} // namespace CleanUpKinds

// Which indexed files to suggest for removal, and under which heading. The
// present time, the Downloads folder, the home folder and the application's
// own id are fixed when a value is made, so one value judges a whole list
// against one instant. A pure computation: it reads no disk and no database.
struct CleanUpRules {
    static constexpr int64_t day = 86'400;
    static constexpr int64_t installerAge = 7 * day;
    static constexpr int64_t screenshotAge = 30 * day;
    static constexpr int64_t downloadAge = 90 * day;
    static constexpr int64_t unusedAge = 180 * day;
    static constexpr int64_t largeVideoBytes = 500'000'000;
    // The id the application goes by when the desktop names none: its own
    // desktop-file id, as its applications are recorded.
    static inline const QString fallbackBundleID = QStringLiteral("com.corvath.ondrel.desktop");

    // Every age is measured back from it.
    QDateTime now;
    // The user's Downloads folder without a trailing "/"; empty turns the
    // downloads rule off.
    QString downloadsFolder;
    // The user's home folder: applications outside it belong to the system
    // and are never suggested; empty suggests no application at all.
    QString homeFolder;
    // The desktop-file id of this application, never suggested.
    QString ownBundleID;

    // The rules as of now, for this user and this application. A Downloads
    // folder that the desktop points at the home folder itself (its way of
    // having none) counts as none, so the whole home folder is never taken
    // for downloads.
    static CleanUpRules current();
    // A folder path as the rules compare it: without its trailing "/" ("/"
    // itself becomes empty), and empty when it is the home folder.
    static QString downloadsFolderFor(const QString& path, const QString& homeFolder);

    // Installer packages and disk images: "deb", "rpm", "appimage",
    // "flatpak", "flatpakref", "snap", "run", "iso", "img", and "dmg", "pkg",
    // "mpkg"; lower case as records keep them; shared by all values.
    static const QSet<QString>& installerExtensions();

    // The non-empty categories for `files`, in the order of
    // CleanUpKinds::all(), each largest first; files of equal size keep
    // their order. A file stands in at most one category.
    QList<CleanUpCategory> categorize(const QList<FileRecord>& files) const;

    // The category `file` falls in, if any.
    std::optional<CleanUpCategory::Kind> kindOf(const FileRecord& file) const;

private:
    bool olderThan(const std::optional<QDateTime>& date, int64_t seconds) const;
    static const std::optional<QDateTime>& firstOf(const std::optional<QDateTime>& a,
                                                   const std::optional<QDateTime>& b);
};
