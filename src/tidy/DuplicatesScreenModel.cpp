/*
 * Turns DuplicatesModel, reached through host_.duplicates, into what the duplicates screen shows:
 * a keyed row list of groups, each with one tile map per file, plus the subtitle, mode labels and
 * the texts of buttons, badges, help and toasts. Model signals are forwarded, and every selection
 * change rebuilds all rows. A one-minute timer refreshes the subtitle and rebuilds the rows only
 * when the local day has turned. The actions take ids from the screen, turn file ids back into
 * integers and forward them to the model or to host_.actions.
 */
#include "DuplicatesScreenModel.h"
#include "ListedFile.h"

#include "platform/StandardLocations.h"
#include "views/FileActions.h"
#include "views/FileItem.h"
#include "views/FileResultRow.h"
#include "views/Formatters.h"
#include "views/Theme.h"

#include <QDir>

namespace {
// Separator between the subtitle's parts.
const QString dot = QStringLiteral(" \u00b7 ");

QString plural(int64_t count, const QString& one, const QString& many)
{
    // Only exactly one takes the singular; zero takes the plural.
    return Formatters::count(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}
} // namespace

// Rows are keyed by groupID, the column rebuildGroups fills with group.id().
DuplicatesScreenModel::DuplicatesScreenModel(const TidyHost& host, QObject* parent)
    : QObject(parent), host_(host),
      groups_({"groupID", "kind", "title", "reclaimableText", "skipped", "keeperID", "files"}, "groupID"),
      home_(QDir::homePath())
{
    DuplicatesModel& model = host_.duplicates;
    connect(&model, &DuplicatesModel::phaseChanged, this, &DuplicatesScreenModel::phaseChanged);
    connect(&model, &DuplicatesModel::lastScanChanged, this, [this] {
        emit scannedChanged();
        emit subtitleChanged();
    });
    // The mode labels carry each list's group count, so any change to either list refreshes them.
    connect(&model, &DuplicatesModel::groupsChanged, this, &DuplicatesScreenModel::modeLabelsChanged);
    connect(&model, &DuplicatesModel::reclaimableBytesChanged, this, &DuplicatesScreenModel::subtitleChanged);
    connect(&model, &DuplicatesModel::modeChanged, this, &DuplicatesScreenModel::modeChanged);
    // All rows are rebuilt before the screen hears of the change, so the signal finds them up to
    // date.
    connect(&model, &DuplicatesModel::selectionChanged, this, [this] {
        rebuildGroups();
        emit selectionChanged();
    });
    connect(&model, &DuplicatesModel::trashingChanged, this, &DuplicatesScreenModel::selectionChanged);
    connect(&model, &DuplicatesModel::trashFinished, this, &DuplicatesScreenModel::trashFinished);
    // Checked each minute, because the subtitle's relative scan time moves on while nothing else
    // changes.
    clock_.setInterval(60'000);
    connect(&clock_, &QTimer::timeout, this, [this] {
        // A tile's date names the day, not the minute: the groups are made
        // again only once the day has turned.
        if (now_().toLocalTime().date() != tilesDay_)
            rebuildGroups();
        emit subtitleChanged();
    });
    clock_.start();
    // Fills the rows once; after that only the signals and the clock rebuild them.
    rebuildGroups();
}

// MARK: Texts

QString DuplicatesScreenModel::subtitle(const std::optional<QDateTime>& lastScan, int64_t copies, int64_t similar,
                                        const QDateTime& now)
{
    // Before any scan, a fixed description stands in for the figures.
    if (!lastScan)
        return QStringLiteral("Identical files and similar photos");
    // Read as all there is to free: the photos the other mode offers are
    // named too, or the copies' "0 bytes" would hide them.
    QStringList parts;
    // Example: copies 0 and similar 0 still show the copies part; copies 0 and similar 5 MB show
    // only the similar part.
    if (copies > 0 || similar < 1)
        parts.append(Formatters::fileSize(copies) + QStringLiteral(" in copies"));
    if (similar > 0)
        parts.append(Formatters::fileSize(similar) + QStringLiteral(" in similar photos"));
    parts.append(QStringLiteral("scanned ") + Formatters::relativeNamed(*lastScan, now));
    return parts.join(dot);
}

QString DuplicatesScreenModel::scanTitle(bool scanned)
{
    return scanned ? QStringLiteral("Scan Again") : QStringLiteral("Scan Library");
}

// Example: the identical mode with 3 groups reads "Identical files (3)".
QString DuplicatesScreenModel::modeLabel(DuplicatesModel::Mode mode, int64_t groups)
{
    return DuplicatesModel::label(mode) + QStringLiteral(" (") + Formatters::count(groups) + QLatin1Char(')');
}

QString DuplicatesScreenModel::selectedText(int64_t files)
{
    return plural(files, QStringLiteral("file selected"), QStringLiteral("files selected"));
}

QString DuplicatesScreenModel::freesText(int64_t bytes)
{
    return QStringLiteral("Frees ") + Formatters::fileSize(bytes);
}

QString DuplicatesScreenModel::confirmTitle(int64_t files)
{
    return QStringLiteral("Move ") + plural(files, QStringLiteral("file"), QStringLiteral("files")) +
           QStringLiteral(" to the Trash?");
}

QString DuplicatesScreenModel::groupTitle(DuplicateGroup::Kind kind, int64_t files)
{
    // Any kind other than Identical reads as similar photos.
    return Formatters::count(files) +
           (kind == DuplicateGroup::Kind::Identical ? QStringLiteral(" identical copies")
                                                    : QStringLiteral(" similar photos"));
}

QString DuplicatesScreenModel::reclaimableText(int64_t bytes)
{
    return Formatters::fileSize(bytes) + QStringLiteral(" reclaimable");
}

QString DuplicatesScreenModel::tileDate(const FileRecord& file, const QDateTime& now)
{
    // Copies made together share their creation time; when each was last
    // changed or arrived tells them apart, and every other list of files
    // shows the same date.
    return Theme::relativeDate(file.recencyDate(), now);
}

// Example: two other names and three elsewhere read "Also named “first” and 1 more; 3 more outside
// the library"; no other names and one elsewhere read "Has 1 more name outside the library".
QString DuplicatesScreenModel::namesText(const DuplicateGroup::Names& names)
{
    QString text;
    if (!names.others.isEmpty()) {
        text = QStringLiteral("Also named \u201c") + names.others.first().name + QStringLiteral("\u201d");
        if (names.others.size() > 1)
            text += QStringLiteral(" and ") + Formatters::count(names.others.size() - 1) + QStringLiteral(" more");
    }
    if (names.elsewhere > 0) {
        if (text.isEmpty())
            text = QStringLiteral("Has ") +
                   plural(names.elsewhere, QStringLiteral("more name"), QStringLiteral("more names"));
        else
            text += QStringLiteral("; ") + Formatters::count(names.elsewhere) + QStringLiteral(" more");
        text += QStringLiteral(" outside the library");
    }
    return text;
}

QString DuplicatesScreenModel::badgeText(bool keeper, bool ticked)
{
    // The keeper's badge wins over the tick state.
    if (keeper)
        return QStringLiteral("Keep");
    return ticked ? QStringLiteral("Trash") : QStringLiteral("Looks alike");
}

QString DuplicatesScreenModel::tileHelp(const DuplicateGroup::Names& names, const QString& home, bool onlyAlike)
{
    // The flag picks the longer help that tells how to tick the tile; every other name follows,
    // shortened against home.
    QString help = onlyAlike ? QStringLiteral("Click to keep this photo\n\nIt only looks alike: it couldn't be "
                                              "confirmed as a copy of the photo kept, so it stays where it is. "
                                              "Click its badge, or press Delete, to move it to the Trash too.")
                             : QStringLiteral("Click to keep this copy");
    if (!names.others.isEmpty()) {
        help += QStringLiteral("\n\nThe same file is also named:");
        for (const FileRecord& name : names.others)
            help += QLatin1Char('\n') + FileResultRow::abbreviatingWithTilde(name.path, home);
        help += QStringLiteral("\nMoving it to the Trash moves every name.");
    }
    // The verb follows the count: one name stays, several stay.
    if (names.elsewhere > 0)
        help += QStringLiteral("\n\n") +
                (names.elsewhere == 1 ? QStringLiteral("Its name outside the library stays")
                                      : QStringLiteral("Its names outside the library stay")) +
                QStringLiteral(", so moving it to the Trash frees no space.");
    return help;
}

QString DuplicatesScreenModel::hiddenTiles(int64_t count)
{
    return Formatters::count(count) + QStringLiteral(" more");
}

QString DuplicatesScreenModel::leftInPlaceToast(int64_t moved, int64_t left, const QString& toast)
{
    // Adds the reasons for the left files and hands the rest to ListedFile.
    return ListedFile::leftInPlaceToast(moved, left, toast, QStringLiteral("it or its kept copy changed since the scan."),
                                        QStringLiteral("they or their kept copies changed since the scan."));
}

void DuplicatesScreenModel::setClock(Clock clock)
{
    // A new clock rebuilds the dates and the subtitle at once instead of waiting for the timer.
    now_ = std::move(clock);
    rebuildGroups();
    emit subtitleChanged();
}

// MARK: State

bool DuplicatesScreenModel::scanning() const
{
    return host_.duplicates.phase().state == DuplicatesModel::Phase::State::Scanning;
}

QString DuplicatesScreenModel::subtitle() const
{
    const DuplicatesModel& model = host_.duplicates;
    // now_ is turned to UTC to match lastScan, which similarPassEnded records in UTC.
    return subtitle(model.lastScan(), model.reclaimableBytes(), model.similarBytes(), now_().toUTC());
}

QStringList DuplicatesScreenModel::modeLabels() const
{
    // Listed in allModes order, which is what setModeIndex indexes.
    return {modeLabel(DuplicatesModel::Mode::Identical, host_.duplicates.identical().size()),
            modeLabel(DuplicatesModel::Mode::Similar, host_.duplicates.similar().size())};
}

void DuplicatesScreenModel::setModeIndex(int index)
{
    const QList<DuplicatesModel::Mode>& modes = DuplicatesModel::allModes();
    // An out-of-range index is ignored.
    if (index >= 0 && index < modes.size())
        host_.duplicates.setMode(modes.at(index));
}

const DuplicateGroup* DuplicatesScreenModel::group(const QString& id) const
{
    // Searches only the shown mode; the pointer points into the model's list.
    for (const DuplicateGroup& group : host_.duplicates.groups()) {
        if (group.id() == id)
            return &group;
    }
    return nullptr;
}

QVariantList DuplicatesScreenModel::tiles(const DuplicateGroup& group, const QDateTime& now) const
{
    const DuplicatesModel& model = host_.duplicates;
    const int64_t keeper = model.keeperID(group);
    // A member is tickable by hand where the check does not vouch for it:
    // it only looks alike, or what is kept only looks like it.
    const bool keeperAlike = group.onlyAlike.contains(keeper);
    QVariantList tiles;
    for (const FileRecord& file : group.files) {
        // value() gives an empty Names for a file without an entry, so its names text is empty.
        const DuplicateGroup::Names names = group.names.value(file.id);
        const bool ticked = model.isTicked(group, file);
        // Example: with a confirmed keeper only the only-alike members are tickable; with an
        // only-alike keeper every other member is.
        const bool tickable = file.id != keeper && (keeperAlike || group.onlyAlike.contains(file.id));
        // fileID and keeperID go out as doubles and come back through setKeeper, setTicked and
        // preview, which turn them into integers.
        tiles.append(QVariantMap{
            {QStringLiteral("fileID"), double(file.id)},
            {QStringLiteral("file"), QVariant::fromValue(FileItem(file))},
            {QStringLiteral("name"), file.name},
            {QStringLiteral("folder"),
             FileResultRow::abbreviatingWithTilde(StandardLocations::folderOf(file.path), home_)},
            {QStringLiteral("date"), tileDate(file, now)},
            {QStringLiteral("names"), namesText(names)},
            {QStringLiteral("help"), tileHelp(names, home_, tickable)},
            {QStringLiteral("badge"), badgeText(file.id == keeper, ticked)},
            {QStringLiteral("ticked"), ticked},
            {QStringLiteral("tickable"), tickable},
        });
    }
    return tiles;
}

void DuplicatesScreenModel::rebuildGroups()
{
    const DuplicatesModel& model = host_.duplicates;
    // Made afresh each time: a rescan may bring the same files with other
    // dates, and a date's text moves on with the clock. Rows that come out
    // the same are left as they are.
    const QDateTime now = now_();
    // Recorded so the minute timer can tell when the day has turned.
    tilesDay_ = now.toLocalTime().date();
    QList<QVariantMap> rows;
    for (const DuplicateGroup& group : model.groups()) {
        const QString id = group.id();
        rows.append({{QStringLiteral("groupID"), id},
                     {QStringLiteral("kind"), DuplicateGroup::kindName(group.kind)},
                     {QStringLiteral("title"), groupTitle(group.kind, group.files.size())},
                     {QStringLiteral("reclaimableText"), reclaimableText(model.freedBytes(group))},
                     {QStringLiteral("skipped"), model.skipped().contains(id)},
                     {QStringLiteral("keeperID"), double(model.keeperID(group))},
                     {QStringLiteral("files"), tiles(group, now)}});
    }
    groups_.setRows(rows);
}

// MARK: Actions

void DuplicatesScreenModel::setKeeper(const QString& groupID, double fileID)
{
    // Turns the screen's double back into the model's integer id.
    host_.duplicates.setKeeper(groupID, qint64(fileID));
}

void DuplicatesScreenModel::setSkipped(const QString& groupID, bool skipped)
{
    host_.duplicates.setSkipped(groupID, skipped);
}

void DuplicatesScreenModel::setTicked(const QString& groupID, double fileID, bool ticked)
{
    host_.duplicates.setTicked(groupID, qint64(fileID), ticked);
}

void DuplicatesScreenModel::moveSelectionToTrash() { host_.duplicates.moveToTrash(); }

void DuplicatesScreenModel::trashFinished(int moved, int leftInPlace)
{
    // Only a partial move changes the toast, and the new text builds on the host's current toast.
    if (leftInPlace > 0)
        host_.setToast(leftInPlaceToast(moved, leftInPlace, host_.toast()));
}

void DuplicatesScreenModel::preview(const QString& groupID, double fileID)
{
    const DuplicateGroup* found = group(groupID);
    if (!found)
        return;
    for (const FileRecord& file : found->files) {
        // An unknown group or file previews nothing; the whole group goes along with the file.
        if (file.id == int64_t(fileID)) {
            host_.actions.preview(file, found->files);
            return;
        }
    }
}

QVariantList DuplicatesScreenModel::groupFiles(const QString& groupID) const
{
    const DuplicateGroup* found = group(groupID);
    // An unknown group gives an empty list.
    return found ? FileItem::items(found->files) : QVariantList();
}
