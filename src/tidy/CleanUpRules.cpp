/*
 * Sorts the index's clean-up candidates into categories and names the kinds. CleanUpRules::current
 * fixes the clock, home folder, downloads folder and the app's own desktop id once, and kindOf
 * judges each file against those values. categorize gathers files by kind, drops empty kinds and
 * returns the rest in kNames order, each with its largest files first. kNames is the one table
 * behind that order, the kinds' names and the reading of names back.
 */
#include "CleanUpRules.h"

#include "platform/StandardLocations.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <array>

namespace {
struct KindName {
    CleanUpCategory::Kind kind;
    const char* name;
};
// The order here is the order of CleanUpKinds::all and so of the categories categorize returns. A
// kind left out is never returned, and toString gives an empty string for it.
constexpr std::array<KindName, 5> kNames{{
    {CleanUpCategory::Kind::Installers, "installers"},
    {CleanUpCategory::Kind::Downloads, "downloads"},
    {CleanUpCategory::Kind::Screenshots, "screenshots"},
    {CleanUpCategory::Kind::Videos, "videos"},
    {CleanUpCategory::Kind::Apps, "apps"},
}};

// Chops every trailing slash, so "/home/u//" becomes "/home/u" and "/" becomes empty.
QString withoutTrailingSlash(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The added slash keeps "/home/u2/x" from counting as inside "/home/u". A folder is not inside
// itself, and an empty folder holds nothing.
bool isInside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}
} // namespace

int64_t CleanUpCategory::bytes() const
{
    int64_t total = 0;
    for (const FileRecord& file : files)
        total += file.size;
    return total;
}

size_t qHash(const CleanUpCategory& category, size_t seed)
{
    seed = qHash(int(category.kind), seed);
    for (const FileRecord& file : category.files)
        seed = qHash(file, seed);
    return seed;
}

const QList<CleanUpCategory::Kind>& CleanUpKinds::all()
{
    static const QList<CleanUpCategory::Kind> kinds = [] {
        QList<CleanUpCategory::Kind> list;
        for (const KindName& entry : kNames)
            list.append(entry.kind);
        return list;
    }();
    return kinds;
}

QString CleanUpKinds::toString(CleanUpCategory::Kind kind)
{
    for (const KindName& entry : kNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

std::optional<CleanUpCategory::Kind> CleanUpKinds::fromString(const QString& name)
{
    for (const KindName& entry : kNames) {
        if (name == QLatin1String(entry.name))
            return entry.kind;
    }
    return std::nullopt;
}

CleanUpRules CleanUpRules::current()
{
    CleanUpRules rules;
    // Read once, so every file of one computation ages against the same moment.
    rules.now = QDateTime::currentDateTimeUtc();
    rules.homeFolder = withoutTrailingSlash(QDir::homePath());
    rules.downloadsFolder = downloadsFolderFor(StandardLocations::downloads(), rules.homeFolder);
    const QString desktopName = QGuiApplication::desktopFileName();
    // Applications are recorded by their desktop-file id, suffix and all.
    rules.ownBundleID = desktopName.isEmpty() ? fallbackBundleID : desktopName + QStringLiteral(".desktop");
    return rules;
}

// Empty when the path is empty or is the home folder itself. For example, "/home/u/" with home
// "/home/u" gives empty. With no downloads folder, isInside matches no file, rather than treating
// the whole home folder as downloads.
QString CleanUpRules::downloadsFolderFor(const QString& path, const QString& homeFolder)
{
    const QString folder = withoutTrailingSlash(QDir::cleanPath(path));
    if (path.isEmpty() || folder == withoutTrailingSlash(homeFolder))
        return {};
    return folder;
}

const QSet<QString>& CleanUpRules::installerExtensions()
{
    static const QSet<QString> extensions = {
        // Packages and the self-contained applications and installers of this computer.
        QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("appimage"), QStringLiteral("flatpak"),
        QStringLiteral("flatpakref"), QStringLiteral("snap"), QStringLiteral("run"),
        // Disk images.
        QStringLiteral("iso"), QStringLiteral("img"),
        // Those of other systems, downloaded here all the same.
        QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("mpkg")};
    return extensions;
}

// The first date that is set, else `b`, which may itself be unset. The result refers to one of the
// arguments.
const std::optional<QDateTime>& CleanUpRules::firstOf(const std::optional<QDateTime>& a,
                                                      const std::optional<QDateTime>& b)
{
    return a ? a : b;
}

// An unset or invalid date never counts as old, so such a file is not suggested under that rule.
// With `seconds` = 86400, the date must be strictly earlier than `now` less one day.
bool CleanUpRules::olderThan(const std::optional<QDateTime>& date, int64_t seconds) const
{
    if (!date || !date->isValid())
        return false;
    return date->toMSecsSinceEpoch() < now.toMSecsSinceEpoch() - seconds * 1000;
}

std::optional<CleanUpCategory::Kind> CleanUpRules::kindOf(const FileRecord& file) const
{
    using Kind = CleanUpCategory::Kind;
    // Last use prefers when the file was opened, then added, then modified.
    const std::optional<QDateTime>& lastUse = firstOf(file.opened, firstOf(file.added, file.modified));

    // A disk image or package is judged as an installer only, wherever it lies.
    if (installerExtensions().contains(file.ext)) {
        if (olderThan(firstOf(file.added, file.modified), installerAge))
            return Kind::Installers;
        return std::nullopt;
    }

    if (file.kind == FileKind::App) {
        // Applications installed for the whole system live outside the home
        // folder; removing one is the package manager's business, not ours.
        if (!isInside(file.path, homeFolder))
            return std::nullopt;
        if (file.bundleID && *file.bundleID == ownBundleID)
            return std::nullopt;
        if (olderThan(lastUse, unusedAge))
            return Kind::Apps;
        return std::nullopt;
    }

    // The first rule that matches wins: a screenshot is never also a video or a download, and a
    // large video in the downloads folder counts as a video.
    if (file.isScreenshot && olderThan(firstOf(file.created, file.modified), screenshotAge))
        return Kind::Screenshots;
    if (file.kind == FileKind::Video && file.size >= largeVideoBytes && olderThan(lastUse, unusedAge))
        return Kind::Videos;
    if (isInside(file.path, downloadsFolder) && olderThan(lastUse, downloadAge))
        return Kind::Downloads;
    return std::nullopt;
}

QList<CleanUpCategory> CleanUpRules::categorize(const QList<FileRecord>& files) const
{
    QHash<CleanUpCategory::Kind, QList<FileRecord>> buckets;
    for (const FileRecord& file : files) {
        if (const std::optional<CleanUpCategory::Kind> kind = kindOf(file))
            buckets[*kind].append(file);
    }
    QList<CleanUpCategory> result;
    // Walking all() rather than the hash fixes the categories' order. stable_sort keeps the
    // candidates' own order among files of equal size, so equal inputs give equal lists.
    for (CleanUpCategory::Kind kind : CleanUpKinds::all()) {
        auto it = buckets.find(kind);
        if (it == buckets.end() || it->isEmpty())
            continue;
        QList<FileRecord> bucket = std::move(*it);
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const FileRecord& a, const FileRecord& b) { return a.size > b.size; });
        CleanUpCategory category;
        category.kind = kind;
        category.files = std::move(bucket);
        result.append(std::move(category));
    }
    return result;
}
