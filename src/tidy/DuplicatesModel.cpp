/*
 * Holds the duplicate scan's results and the user's choices about them, and runs both the scan and
 * the Move to Trash as background jobs. A scan goes from scan through startIdenticalPass and
 * runPass to identicalPassEnded. That handler publishes the identical groups and starts the
 * similar-photo pass, whose end, similarPassEnded, publishes the similar groups, clears keepers
 * and skips, and marks the phase done. The derived figures (removable, freedBytes, selectedBytes,
 * filesToTrash) are computed afresh on each call from identical_, similar_, keepers_, ticked_ and
 * skipped_. moveToTrash builds its requests from the same choices and afterwards prunes the
 * requested paths from both lists.
 */
#include "DuplicatesModel.h"

#include "index/IndexStore.h"
#include "platform/SetIfChanged.h"
#include "platform/UserError.h"

#include <QMetaObject>

#include <exception>
#include <utility>

// Shown during the identical pass, whose progress covers 0 to 0.4 of the scan.
const QString DuplicatesModel::comparingMessage = QStringLiteral("Comparing files with the same size…");
// Shown during the similar pass, whose progress covers 0.4 to 1.
const QString DuplicatesModel::lookingMessage = QStringLiteral("Looking for similar photos…");

namespace {
// A UserError shows its errorDescription; any other exception falls back to its what() text.
QString describe(const std::exception& error)
{
    if (const auto* user = dynamic_cast<const UserError*>(&error))
        return user->errorDescription();
    return QString::fromUtf8(error.what());
}

// Both passes put this prefix on a caught error before it reaches scanError.
QString failureText(const QString& description)
{
    return QStringLiteral("The scan couldn't read the library: ") + description;
}
} // namespace

// Any mode other than Identical gets the similar label; modeFromLabel inverts this by comparing
// the text against every mode's label.
QString DuplicatesModel::label(Mode mode)
{
    return mode == Mode::Identical ? QStringLiteral("Identical files") : QStringLiteral("Similar photos");
}

// Returns nullopt for a text that matches no label, and setModeLabel then leaves the mode alone.
std::optional<DuplicatesModel::Mode> DuplicatesModel::modeFromLabel(const QString& text)
{
    for (Mode mode : allModes()) {
        if (label(mode) == text)
            return mode;
    }
    return std::nullopt;
}

const QList<DuplicatesModel::Mode>& DuplicatesModel::allModes()
{
    // This order is also the order of modeLabels here and of the indexes the screen model's
    // setModeIndex accepts.
    static const QList<Mode> modes{Mode::Identical, Mode::Similar};
    return modes;
}

// A scan's passes run one after the other; a Move to Trash may be checked
// beside a scan. Both take long, so they run on the lengthy pool.
DuplicatesModel::DuplicatesModel(IndexStore& store, QObject* parent) : QObject(parent), store_(store) {}

DuplicatesModel::~DuplicatesModel()
{
    posts_.close();
    // Once cancelled, each running pass's job throws after its pass returns, and both ended
    // handlers return early, so no new pass starts while jobs_ is awaited.
    lifetime_.cancel();
    // The passes report their progress to this model and read the store.
    jobs_.wait();
}

// MARK: Fields

void DuplicatesModel::setIdentical(QList<DuplicateGroup> groups)
{
    // Either list changing moves the shown groups, the freed figures and the selection, so all
    // three follow; an equal list emits nothing.
    if (setIfChanged(this, identical_, std::move(groups), &DuplicatesModel::identicalChanged)) {
        emit groupsChanged();
        emit reclaimableBytesChanged();
        emit selectionChanged();
    }
}

void DuplicatesModel::setSimilar(QList<DuplicateGroup> groups)
{
    // Emits the same three follow-up signals as setIdentical, for the similar list.
    if (setIfChanged(this, similar_, std::move(groups), &DuplicatesModel::similarChanged)) {
        emit groupsChanged();
        emit reclaimableBytesChanged();
        emit selectionChanged();
    }
}

void DuplicatesModel::setMode(Mode mode)
{
    // Switching mode changes which list filesToTrash and selectedBytes walk, but not
    // reclaimableBytes, which counts identical_ in either mode.
    if (setIfChanged(this, mode_, mode, &DuplicatesModel::modeChanged))
        emit selectionChanged();
}

void DuplicatesModel::setModeLabel(const QString& text)
{
    // An unknown label leaves the mode as it is.
    if (const std::optional<Mode> mode = modeFromLabel(text))
        setMode(*mode);
}

QStringList DuplicatesModel::modeLabels() const
{
    QStringList labels;
    for (Mode mode : allModes())
        labels.append(label(mode));
    return labels;
}

void DuplicatesModel::setKeepers(QHash<QString, int64_t> keepers)
{
    // A keeper change moves what each group frees, because isTicked never takes the kept file.
    if (setIfChanged(this, keepers_, std::move(keepers), &DuplicatesModel::keepersChanged)) {
        emit reclaimableBytesChanged();
        emit selectionChanged();
    }
}

void DuplicatesModel::setKeeper(const QString& groupID, qint64 fileID)
{
    // Works on a copy so setKeepers can compare old against new; choosing the file already chosen
    // emits nothing.
    QHash<QString, int64_t> keepers = keepers_;
    keepers.insert(groupID, fileID);
    setKeepers(std::move(keepers));
}

void DuplicatesModel::setTicked(QHash<QString, QSet<int64_t>> ticked)
{
    if (setIfChanged(this, ticked_, std::move(ticked), &DuplicatesModel::tickedChanged)) {
        emit reclaimableBytesChanged();
        emit selectionChanged();
    }
}

void DuplicatesModel::setTicked(const QString& groupID, qint64 fileID, bool tick)
{
    // Copies the whole map for the same compare-then-emit reason as setKeeper.
    QHash<QString, QSet<int64_t>> ticked = ticked_;
    // operator[] creates an empty set for an untouched group; the empty check below drops it
    // again, so unticking in a group with no ticks leaves the map equal and emits nothing.
    QSet<int64_t>& files = ticked[groupID];
    if (tick)
        files.insert(fileID);
    else
        files.remove(fileID);
    if (files.isEmpty())
        ticked.remove(groupID);
    setTicked(std::move(ticked));
}

void DuplicatesModel::setSkippedIDs(QSet<QString> ids)
{
    // Skips change what a Move to Trash takes but not reclaimableBytes, which counts skipped
    // groups too, so only selectionChanged follows.
    if (setIfChanged(this, skipped_, std::move(ids), &DuplicatesModel::skippedChanged))
        emit selectionChanged();
}

void DuplicatesModel::setSkipped(const QString& groupID, bool skip)
{
    QSet<QString> ids = skipped_;
    if (skip)
        ids.insert(groupID);
    else
        ids.remove(groupID);
    setSkippedIDs(std::move(ids));
}

void DuplicatesModel::setPhase(Phase phase)
{
    // Phase compares state, message and fraction, so each new progress fraction notifies
    // phaseChanged.
    setIfChanged(this, phase_, std::move(phase), &DuplicatesModel::phaseChanged);
}

void DuplicatesModel::setScanError(QString error)
{
    setIfChanged(this, scanError_, std::move(error), &DuplicatesModel::scanErrorChanged);
}

void DuplicatesModel::setTrashing(bool trashing)
{
    setIfChanged(this, trashing_, trashing, &DuplicatesModel::trashingChanged);
}

QString DuplicatesModel::phaseName() const
{
    switch (phase_.state) {
    case Phase::State::Idle:
        return QStringLiteral("idle");
    case Phase::State::Scanning:
        return QStringLiteral("scanning");
    case Phase::State::Done:
        return QStringLiteral("done");
    }
    // Reached only for a State value outside the three cases, which reads as idle.
    return QStringLiteral("idle");
}

// MARK: Derived values

const QList<DuplicateGroup>& DuplicatesModel::groups() const
{
    // Any mode but Identical shows the similar list.
    return mode_ == Mode::Identical ? identical_ : similar_;
}

int64_t DuplicatesModel::keeperID(const DuplicateGroup& group) const
{
    // Falls back to the scanner's keeper when the user chose none for this group id.
    return keepers_.value(group.id(), group.keeper.id);
}

bool DuplicatesModel::isTicked(const DuplicateGroup& group, const FileRecord& file) const
{
    const int64_t keep = keeperID(group);
    if (file.id == keep)
        return false;
    // Example: files A (kept), B and C, where C only looks alike: B goes and C only if ticked; if
    // C is kept instead, neither A nor B goes unless ticked.
    if (group.onlyAlike.contains(file.id))
        return ticked_.value(group.id()).contains(file.id);
    // The confirmed copies are copies of one another through the scanner's
    // keeper; a member that only looks like them, kept, confirms none.
    return !group.onlyAlike.contains(keep) || ticked_.value(group.id()).contains(file.id);
}

QList<FileRecord> DuplicatesModel::removable(const DuplicateGroup& group) const
{
    QList<FileRecord> files;
    // Walks group.files, so the result keeps the group's order.
    for (const FileRecord& file : group.files) {
        if (isTicked(group, file))
            files.append(file);
    }
    return files;
}

QList<FileRecord> DuplicatesModel::filesToTrash() const
{
    QList<FileRecord> files;
    for (const DuplicateGroup& group : groups()) {
        if (skipped_.contains(group.id()))
            continue;
        // namesOf expands a file to its names, so filesToTrashCount counts names rather than
        // files.
        for (const FileRecord& file : removable(group))
            files += group.namesOf(file);
    }
    return files;
}

qint64 DuplicatesModel::freedBytes(const DuplicateGroup& group) const
{
    qint64 total = 0;
    // Summed over removable files only, so the figure follows the keeper choice and the ticks.
    for (const FileRecord& file : removable(group))
        total += group.freedBytes(file);
    return total;
}

qint64 DuplicatesModel::selectedBytes() const
{
    // The same sum totalFreed makes over the shown list, but without the skipped groups.
    qint64 total = 0;
    for (const DuplicateGroup& group : groups()) {
        if (!skipped_.contains(group.id()))
            total += freedBytes(group);
    }
    return total;
}

qint64 DuplicatesModel::totalFreed(const QList<DuplicateGroup>& groups) const
{
    qint64 total = 0;
    // Counts skipped groups too, unlike selectedBytes.
    for (const DuplicateGroup& group : groups)
        total += freedBytes(group);
    return total;
}

qint64 DuplicatesModel::reclaimableBytes() const
{
    return totalFreed(identical_);
}

qint64 DuplicatesModel::similarBytes() const
{
    return totalFreed(similar_);
}

QList<DuplicateGroup> DuplicatesModel::pruned(const QList<DuplicateGroup>& groups, const QSet<QString>& paths)
{
    QList<DuplicateGroup> result;
    for (const DuplicateGroup& group : groups) {
        QList<FileRecord> files;
        for (const FileRecord& file : group.files) {
            if (!paths.contains(file.path))
                files.append(file);
        }
        // Example: a group of three that loses two paths keeps one file and is dropped.
        if (files.size() < 2)
            continue;
        DuplicateGroup kept;
        kept.kind = group.kind;
        QList<FileRecord> confirmed;
        for (const FileRecord& file : std::as_const(files)) {
            if (group.onlyAlike.contains(file.id))
                kept.onlyAlike.insert(file.id);
            else
                confirmed.append(file);
        }
        // Only the keeper's confirmed copies make a group of copies.
        if (confirmed.size() < 2)
            continue;
        // Keeps the old keeper when it survived; otherwise chooses among confirmed members only.
        // Example: confirmed A (kept), B and D plus alike C, with A removed, gets its keeper from
        // B and D.
        kept.keeper = files.contains(group.keeper) ? group.keeper : DuplicateScanner::chooseKeeper(confirmed);
        for (const FileRecord& file : files) {
            const auto names = group.names.constFind(file.id);
            // A file without a names entry gets none in the pruned group either.
            if (names == group.names.constEnd())
                continue;
            DuplicateGroup::Names left = *names;
            // A name pruned without its file is one the group no longer
            // shows: the file's space is not counted as freed while it stays.
            left.others.removeIf([&](const FileRecord& name) { return paths.contains(name.path); });
            // Example: two other names, one of them at a removed path, leave one in others, and
            // elsewhere grows by one.
            left.elsewhere += names->others.size() - left.others.size();
            kept.names.insert(file.id, std::move(left));
        }
        kept.files = std::move(files);
        result.append(std::move(kept));
    }
    return result;
}

// MARK: Scan

DuplicateScanner::Options DuplicatesModel::passOptions() const
{
    DuplicateScanner::Options options;
    options.threads = scanThreads_;
    // Each pass gets the lifetime token, so the destructor's cancel reaches it.
    options.token = lifetime_;
    return options;
}

void DuplicatesModel::postProgress(const QString& message, double fraction)
{
    // One call per report, in the order of the reports.
    posts_.post([this, message, fraction] { setPhase(Phase::scanning(message, fraction)); });
}

void DuplicatesModel::scan()
{
    // A second call during a scan, including one still waiting for the library, does nothing.
    if (phase_.state == Phase::State::Scanning)
        return;
    // The phase shows scanning at once, even when the pass must wait for the library.
    setPhase(Phase::scanning(comparingMessage, 0));
    if (!libraryReady_) {
        // setLibraryReady starts the pass later.
        scanWaiting_ = true;
        return;
    }
    startIdenticalPass();
}

void DuplicatesModel::setLibraryReady(bool ready)
{
    libraryReady_ = ready;
    // exchange clears the flag, so one waiting scan starts exactly one pass; turning not-ready
    // does not stop a pass already running.
    if (ready && std::exchange(scanWaiting_, false))
        startIdenticalPass();
}

void DuplicatesModel::startIdenticalPass()
{
    // The store outlives the pass because the destructor waits for jobs_ before the model goes.
    IndexStore* store = &store_;
    const DuplicateScanner::Options options = passOptions();
    auto pass = [this, store, options] {
        PassOutcome outcome;
        QList<QList<FileRecord>> buckets;
        // listed tells a failed listing, which reports an error and no groups, apart from a
        // library with no same-size files, which reports neither.
        bool listed = false;
        try {
            buckets = store->duplicateFacts().sameSizeGroups(DuplicateScanner::minimumSize);
            listed = true;
        } catch (const std::exception& error) {
            outcome.error = failureText(describe(error));
        }
        if (listed) {
            // The member count of all buckets is handed to the scanner as the total, kept at one
            // or more even with no buckets.
            int64_t total = 0;
            for (const QList<FileRecord>& bucket : buckets)
                total += bucket.size();
            int64_t count = 0;
            // Maps the pass's 0–1 progress onto 0–0.4 of the scan: 0.5 becomes 0.2.
            auto report = [this](double p) { postProgress(comparingMessage, 0.4 * p); };
            outcome.groups = DuplicateScanner::identicalGroups(buckets, count, report,
                                                               std::max<int64_t>(total, 1), *store, options);
            // Posts 0.4 at the end, whatever the pass last reported.
            report(1.0);
        }
        return outcome;
    };
    runPass(pass, options.token, &DuplicatesModel::identicalPassEnded);
}

void DuplicatesModel::runPass(std::function<PassOutcome()> pass, const CancellationToken& token,
                              void (DuplicatesModel::*ended)(const PassOutcome&))
{
    jobs_.run(
        this,
        [pass = std::move(pass), token](const CancellationToken&) {
            PassOutcome outcome = pass();
            // A cancelled lifetime turns the finished outcome into a throw, so nothing reaches
            // `ended` after the model started going.
            token.throwIfCancelled();
            return outcome;
        },
        [this, ended](TaskOutcome<PassOutcome>& outcome) { (this->*ended)(outcome.get()); }, TaskPools::lengthy());
}

void DuplicatesModel::identicalPassEnded(const PassOutcome& outcome)
{
    // No second pass starts once the lifetime is cancelled.
    if (lifetime_.isCancelled())
        return;
    setIdentical(outcome.groups);
    // Held until the similar pass ends, where it wins over that pass's error.
    identicalError_ = outcome.error;
    // Progress is set to 0.4 here even if the identical pass posted less.
    setPhase(Phase::scanning(lookingMessage, 0.4));
    // Every member of an identical group is handed to the similar pass as excluded.
    QSet<int64_t> excluded;
    for (const DuplicateGroup& group : identical_) {
        for (const FileRecord& file : group.files)
            excluded.insert(file.id);
    }
    IndexStore* store = &store_;
    const DuplicateScanner::Options options = passOptions();
    auto pass = [this, store, options, excluded] {
        PassOutcome outcome;
        try {
            // Maps 0–1 onto 0.4–1 of the scan: 0.5 becomes 0.7.
            auto report = [this](double p) { postProgress(lookingMessage, 0.4 + 0.6 * p); };
            outcome.groups =
                DuplicateScanner::similarPhotoGroups(excluded, *store, DuplicateScanner::imageLimit,
                                                     DuplicateScanner::similarityThreshold, report, options);
        } catch (const std::exception& error) {
            // A failed pass publishes no groups alongside its error.
            outcome.groups.clear();
            outcome.error = failureText(describe(error));
        }
        return outcome;
    };
    runPass(pass, options.token, &DuplicatesModel::similarPassEnded);
}

void DuplicatesModel::similarPassEnded(const PassOutcome& outcome)
{
    if (lifetime_.isCancelled())
        return;
    setSimilar(outcome.groups);
    // Keeper choices and skips are cleared only here at the scan's end, so the previous scan's
    // choices stay while it runs.
    setKeepers({});
    setSkippedIDs({});
    lastScan_ = QDateTime::currentDateTimeUtc();
    emit lastScanChanged();
    // An identical-pass failure wins over a similar-pass one; with neither, the error becomes
    // empty.
    setScanError(!identicalError_.isEmpty() ? identicalError_ : outcome.error);
    setPhase(Phase::done());
}

// MARK: Move to Trash

void DuplicatesModel::moveToTrash()
{
    // One Move to Trash at a time: trashing_ is set before the job starts and cleared in its
    // completion.
    if (trashing_)
        return;
    QList<DuplicateScanner::TrashRequest> requests;
    QSet<QString> requested;
    // Uses only the shown mode, with the same skip, keeper and tick rules as filesToTrash.
    for (const DuplicateGroup& group : groups()) {
        if (skipped_.contains(group.id()))
            continue;
        const int64_t keep = keeperID(group);
        DuplicateScanner::TrashRequest request;
        request.kind = group.kind;
        for (const FileRecord& file : group.files) {
            // The keeper travels with its request, so the check can compare each file against it.
            if (file.id == keep)
                request.keeper = file;
            else if (isTicked(group, file))
                request.files += group.namesOf(file);
        }
        // A group with nothing ticked sends no request and adds no paths.
        if (request.files.isEmpty())
            continue;
        // Each requested path is pruned afterwards, whether it moved or was left.
        for (const FileRecord& file : request.files)
            requested.insert(file.path);
        requests.append(std::move(request));
    }
    // Set even when no request was built; the job still runs and ends with trashFinished.
    setTrashing(true);
    const CancellationToken token = lifetime_;
    // What the job hands back: the check's outcome and what the moves did.
    struct Trashing {
        DuplicateScanner::TrashCheck check;
        int changedSince = 0;
        std::optional<TrashMove> move;
    };
    // The requests, the mover and the readers are captured by copy, so the background job reads no
    // model field.
    jobs_.run(
        this,
        [requests, token, moveFiles = moveFiles_, statusOf = trashStatusOf_,
         digestOf = trashDigestOf_](const CancellationToken&) {
            Trashing trashing{DuplicateScanner::checkBeforeTrash(requests, token, statusOf), 0, std::nullopt};
            DuplicateScanner::TrashCheck& check = trashing.check;
            // Replaces the check's digest reader only when one was set.
            if (digestOf)
                check.digestOf = digestOf;
            // With nothing safe or no mover, move stays empty and the completion reports zero
            // moved.
            if (check.safe.isEmpty() || !moveFiles)
                return trashing;
            // The check took its time; a file or its keeper may have
            // changed since. Each is looked at again right before it moves,
            // the names of a file moved before it not taken for a change;
            // here, so that a keeper whose contents must be read again is
            // read off the window's thread.
            ListedFile::OwnMoves ownMoves;
            const auto stillCopy = [&check, &trashing, &ownMoves](const FileRecord& file) {
                // ownMoves lets a file's later names pass after its earlier names have just moved.
                const bool still = check.stillAsChecked(file, ownMoves);
                if (!still)
                    ++trashing.changedSince;
                return still;
            };
            const auto moved = [&ownMoves](const FileStatus& after) { ownMoves.moved(after); };
            // The guard asks stillCopy before each move and calls moved after it, so ownMoves
            // grows as the moves go.
            trashing.move = moveFiles(check.safe, FileActions::TrashGuard{stillCopy, moved});
            return trashing;
        },
        [this, requested](TaskOutcome<Trashing>& outcome) {
            const Trashing& trashing = outcome.get();
            const DuplicateScanner::TrashCheck& check = trashing.check;
            // trashed_ receives the move only when moves ran and a handler is set.
            if (trashing.move && trashed_)
                trashed_(*trashing.move);
            const int movedCount = trashing.move ? int(trashing.move->moved.size()) : 0;
            // Missing keepers' paths are pruned too, so their groups either get a new keeper from
            // the confirmed members or go.
            QSet<QString> removed = requested;
            for (const QString& path : check.missingKeepers)
                removed.insert(path);
            setIdentical(pruned(identical_, removed));
            setSimilar(pruned(similar_, removed));
            setTrashing(false);
            // Files the check left and files found changed right before their move both count as
            // left in place.
            emit trashFinished(movedCount, int(check.leftInPlace.size()) + trashing.changedSince);
        },
        TaskPools::lengthy());
}
