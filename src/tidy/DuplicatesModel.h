#pragma once

#include "DuplicateGroup.h"
#include "DuplicateScanner.h"

#include "index/FileRecord.h"
#include "platform/BackgroundTask.h"
#include "platform/Cancellation.h"
#include "views/FileActions.h"
#include "views/TrashMove.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

class IndexStore;

// The result of the last duplicate scan and the user's choices about it: the
// groups of identical files and of similar photos, the scan's phase, which
// copy to keep in each group and which groups to leave alone. A scan runs its
// two passes one after the other in the background; the identical groups are
// published as soon as the first pass ends, the similar groups, the end date
// and the done phase when the second ends. `moveToTrash` checks the chosen
// files again and moves those still safe through the root model's Trash
// action, all in one background job; the rows and the toast follow here.
//
// Main thread. Every property notifies only when it gets a different value.
class DuplicatesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root model's duplicates")
    // "idle", "scanning" or "done".
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString phaseMessage READ phaseMessage NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY phaseChanged)
    // The label of the shown kind of group: "Identical files" or "Similar photos".
    Q_PROPERTY(QString mode READ modeLabel WRITE setModeLabel NOTIFY modeChanged)
    Q_PROPERTY(QStringList modes READ modeLabels CONSTANT)
    // When the last scan ended; invalid until one has.
    Q_PROPERTY(QDateTime lastScan READ lastScanValue NOTIFY lastScanChanged)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY selectionChanged)
    Q_PROPERTY(qint64 reclaimableBytes READ reclaimableBytes NOTIFY reclaimableBytesChanged)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY selectionChanged)
    Q_PROPERTY(int filesToTrashCount READ filesToTrashCount NOTIFY selectionChanged)
    // Why the last scan found nothing of a kind, when it failed; empty otherwise.
    // A failed scan is never shown as one that found no duplicates.
    Q_PROPERTY(QString scanError READ scanError NOTIFY scanErrorChanged)
    Q_PROPERTY(bool trashing READ trashing NOTIFY trashingChanged)

public:
    struct Phase {
        enum class State { Idle, Scanning, Done };
        State state = State::Idle;
        QString message;
        double fraction = 0;

        static Phase idle() { return {}; }
        static Phase scanning(QString message, double fraction)
        {
            return {State::Scanning, std::move(message), fraction};
        }
        static Phase done() { return {State::Done, {}, 0}; }
        bool operator==(const Phase&) const = default;
    };
    enum class Mode { Identical, Similar };
    static QString label(Mode mode);
    static std::optional<Mode> modeFromLabel(const QString& label);
    static const QList<Mode>& allModes();

    static const QString comparingMessage; // "Comparing files with the same size…"
    static const QString lookingMessage;   // "Looking for similar photos…"

    // The two halves of a Move to Trash (the root model's action). The
    // files' moves run in the move's background job, each only when the
    // guard, asked right before its move, agrees, telling the guard of each
    // move (TrashMove::of); what went is then handed to `Trashed` on this
    // thread (the rows, the toast).
    using MoveFiles = std::function<TrashMove(const QList<FileRecord>&, const FileActions::TrashGuard&)>;
    using Trashed = std::function<void(const TrashMove&)>;

    // No groups, idle, never scanned, identical files shown; starts nothing.
    explicit DuplicatesModel(IndexStore& store, QObject* parent = nullptr);
    // Stops the running passes and waits for them: they use the store.
    ~DuplicatesModel() override;

    IndexStore& store() const { return store_; }
    const QList<DuplicateGroup>& identical() const { return identical_; }
    void setIdentical(QList<DuplicateGroup> groups);
    const QList<DuplicateGroup>& similar() const { return similar_; }
    void setSimilar(QList<DuplicateGroup> groups);
    const Phase& phase() const { return phase_; }
    const std::optional<QDateTime>& lastScan() const { return lastScan_; }
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    // Group id → id of the file the user chose to keep.
    const QHash<QString, int64_t>& keepers() const { return keepers_; }
    void setKeepers(QHash<QString, int64_t> keepers);
    Q_INVOKABLE void setKeeper(const QString& groupID, qint64 fileID);
    // Ids of the groups the user left out of trashing.
    const QSet<QString>& skipped() const { return skipped_; }
    void setSkippedIDs(QSet<QString> ids);
    Q_INVOKABLE void setSkipped(const QString& groupID, bool skipped);
    const QString& scanError() const { return scanError_; }

    // Starts a scan unless one runs; returns at once. The groups, keeper
    // choices and skipped groups of the previous scan stay until it ends.
    Q_INVOKABLE void scan();
    // While the library is being opened, a scan shows as begun but waits for
    // it rather than read the empty stand-in in its place. Ready by default.
    void setLibraryReady(bool ready);

    // Group id → the members that only look alike that the user ticked for
    // the Trash all the same.
    const QHash<QString, QSet<int64_t>>& ticked() const { return ticked_; }
    void setTicked(QHash<QString, QSet<int64_t>> ticked);
    Q_INVOKABLE void setTicked(const QString& groupID, qint64 fileID, bool ticked);

    // The groups of the shown mode.
    const QList<DuplicateGroup>& groups() const;
    // The file to keep: the user's choice for the group, else the scanner's.
    int64_t keeperID(const DuplicateGroup& group) const;
    // Whether the member goes with a Move to Trash: a confirmed copy while a
    // confirmed one is kept, a member that only looks alike only when the
    // user ticked it; never the one kept.
    bool isTicked(const DuplicateGroup& group, const FileRecord& file) const;
    // The group's ticked files (isTicked), in the group's order.
    QList<FileRecord> removable(const DuplicateGroup& group) const;
    // What a Move to Trash takes: every name of the removable files of every
    // group of the shown mode that is not skipped, group by group.
    QList<FileRecord> filesToTrash() const;
    // What moving the group's files other than the one to keep frees, with
    // the keeper as chosen: a file that keeps a name outside the library frees
    // nothing. The one figure of what a group can free, wherever it is shown.
    qint64 freedBytes(const DuplicateGroup& group) const;
    // The bytes a Move to Trash frees: `freedBytes` of every group it takes.
    qint64 selectedBytes() const;
    // What the identical copies can free: `freedBytes` of every identical
    // group, skipped or not. Similar photos are not copies and are not counted:
    // with nothing left out, this is what the shown trash bar of the identical
    // files frees.
    qint64 reclaimableBytes() const;
    // The same figure for the similar photos, told apart from the copies
    // wherever both are shown: what their trash bar frees with none left out.
    qint64 similarBytes() const;
    // `groups` without the files at `paths`: a group left with fewer than two
    // files, or with no confirmed copy besides its keeper, goes; one that
    // lost its keeper gets a new one by the keeper rule, among the members
    // that are no only-alike ones.
    static QList<DuplicateGroup> pruned(const QList<DuplicateGroup>& groups, const QSet<QString>& paths);

    void setMoveFiles(MoveFiles move) { moveFiles_ = std::move(move); }
    void setTrashed(Trashed trashed) { trashed_ = std::move(trashed); }
    // How the check and the moves read a file's status and the keeper's
    // contents (none: the disk's own), for tests.
    void setTrashReaders(DuplicateScanner::StatusReader statusOf, DuplicateScanner::DigestReader digestOf)
    {
        trashStatusOf_ = std::move(statusOf);
        trashDigestOf_ = std::move(digestOf);
    }
    // Moves the files of `filesToTrash` to the Trash, in the background first
    // making sure each is still a copy: a group whose keeper is gone or no
    // longer what the scan saw moves nothing; an identical file is moved only
    // while its content equals the keeper's, and a similar photo only while it
    // is unchanged since the scan. Right before each move, the file and its
    // keeper are looked at once more and must still be the files checked,
    // unchanged to their change and birth times (but for the moves of the
    // file's other names just made).
    // Then every requested path leaves the groups. Ends with `trashFinished`.
    // Does nothing while a move is being checked.
    Q_INVOKABLE void moveToTrash();
    bool trashing() const { return trashing_; }

    // The threads each pass reads files with (tests pin it to see the same
    // outcome at any count).
    void setScanThreads(int threads) { scanThreads_ = std::max(1, threads); }

    QString phaseName() const;
    QString phaseMessage() const { return phase_.message; }
    double progress() const { return phase_.fraction; }
    QString modeLabel() const { return label(mode_); }
    void setModeLabel(const QString& label);
    QStringList modeLabels() const;
    QDateTime lastScanValue() const { return lastScan_.value_or(QDateTime()); }
    int groupCount() const { return int(groups().size()); }
    int filesToTrashCount() const { return int(filesToTrash().size()); }

signals:
    void identicalChanged();
    void similarChanged();
    void phaseChanged();
    void lastScanChanged();
    void modeChanged();
    void keepersChanged();
    void skippedChanged();
    void tickedChanged();
    void scanErrorChanged();
    void trashingChanged();
    // The groups of either kind changed.
    void groupsChanged();
    // The groups of either kind or a keeper changed: what can be freed may have.
    void reclaimableBytesChanged();
    // What a Move to Trash would take may have changed.
    void selectionChanged();
    // A Move to Trash ended: `moved` files went, `leftInPlace` were no longer copies.
    void trashFinished(int moved, int leftInPlace);

private:
    struct PassOutcome {
        QList<DuplicateGroup> groups;
        QString error;
    };
    void setPhase(Phase phase);
    void setScanError(QString error);
    void setTrashing(bool trashing);
    void postProgress(const QString& message, double fraction);
    void startIdenticalPass();
    // Runs one pass of the scan on the lengthy pool; `ended` takes what it
    // found on this thread, unless `token` was cancelled meanwhile.
    void runPass(std::function<PassOutcome()> pass, const CancellationToken& token,
                 void (DuplicatesModel::*ended)(const PassOutcome&));
    void identicalPassEnded(const PassOutcome& outcome);
    void similarPassEnded(const PassOutcome& outcome);
    DuplicateScanner::Options passOptions() const;
    qint64 totalFreed(const QList<DuplicateGroup>& groups) const;

    IndexStore& store_;
    QList<DuplicateGroup> identical_;
    QList<DuplicateGroup> similar_;
    Phase phase_;
    std::optional<QDateTime> lastScan_;
    Mode mode_ = Mode::Identical;
    QHash<QString, int64_t> keepers_;
    QSet<QString> skipped_;
    QHash<QString, QSet<int64_t>> ticked_;
    QString scanError_;
    QString identicalError_;
    bool trashing_ = false;
    MoveFiles moveFiles_;
    Trashed trashed_;
    DuplicateScanner::StatusReader trashStatusOf_;
    DuplicateScanner::DigestReader trashDigestOf_;
    int scanThreads_ = DuplicateScanner::Options::defaultThreads();
    bool libraryReady_ = true;
    bool scanWaiting_ = false;
    // Cancelled only when the model goes.
    CancellationToken lifetime_;
    // Declared last: destroyed first, so no pass outlives the fields it reports to.
    PostChannel posts_{this};
    TaskGroup jobs_;
};
