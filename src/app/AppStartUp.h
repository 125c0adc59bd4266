#pragma once

#include "UnlistedFolderSweep.h"

#include "index/IndexStore.h"
#include "platform/BackgroundTask.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class Indexer;
class IndexingStatus;

// The library's side of the start-up, in the order it runs: the stand-in
// library in memory, the library file opened on a background thread once a
// window is on screen and put in place under every store, then what waited
// for it (indexing, the sweep of folders no longer listed, the models' first
// reads). A folder removed from the list is let go of here too. The root
// model holds it and hands it the library, the indexer and what the models
// do once the library is there. Main thread only.
class AppStartUp : public QObject {
    Q_OBJECT
public:
    static inline const QString databaseErrorPrefix = QStringLiteral("Couldn't open the library database: ");
    // The toast when the library was found damaged and `copy` is where it was kept.
    static QString damagedLibraryToast(const QString& copy);

    // What opens the library file, on a background thread: the store's own
    // opening (IndexStore(path, cancel)) unless a test put another in its place.
    using LibraryOpener = std::function<IndexStore(const QString& path, const CancellationToken& cancel)>;
    using FolderSweeper = UnlistedFolderSweep::Sweeper;

    struct Host {
        AppSettings& settings;
        // The library the models stand on: the stand-in until the file is open.
        IndexStore& store;
        IndexingStatus& indexing;
        Indexer& indexer;
        // The library under every model is the one of the run: they may read it.
        std::function<void()> libraryReady;
        // What a window's start does besides indexing, once the library is there.
        std::function<void()> startModels;
        std::function<void(const QString&)> setToast;
    };

    // `finished`: the library was opened at once (`openStore`); else it
    // waits for `begin` and `openLibrary`, the models standing on the
    // stand-in in memory meanwhile when `standingIn`.
    AppStartUp(Host host, bool finished, bool standingIn, QObject* parent = nullptr);
    // Stops an opening that still runs, and the sweep, without waiting for them.
    ~AppStartUp() override;

    // The library of a start that does not wait for a window: the file (in
    // memory in test-host mode), rows of folders no longer listed marked to
    // go. One that cannot be opened is replaced by one in memory and named
    // in `toast`; only when that fails too does it throw (UserError).
    static std::unique_ptr<IndexStore> openStore(const AppSettings& settings, std::optional<QString>& toast);
    // The library in memory that stands in until the library file is open.
    static std::unique_ptr<IndexStore> openInMemory();

    // Whether the library the models stand on is the one of the run.
    bool isFinished() const { return finished_; }
    // `start` has run on the open library.
    bool hasStarted() const { return started_; }
    // Once: whether the start-up left for after the first frame is to begin now.
    bool begin();
    // Opens the library in the background (at once in test-host mode, whose
    // library in memory is the one of the run), then completes the start-up
    // and emits `finished`.
    void openLibrary();
    static constexpr std::chrono::milliseconds openingNotice{400};
    void setLibraryOpener(LibraryOpener opener) { opener_ = std::move(opener); }

    void setFolderSweeper(FolderSweeper sweeper) { sweep_.setSweeper(std::move(sweeper)); }
    static constexpr std::chrono::milliseconds sweepSettle{3000};
    void setFolderSweepSettle(std::chrono::milliseconds settle) { sweepSettle_ = settle; }
    // Starts the sweep of the rows of folders no longer listed, when any wait,
    // after `settle`.
    void sweepUnlistedFolders(std::chrono::milliseconds settle);
    // The sweep of what an earlier run left, after its settle.
    void sweepLeftovers() { sweepUnlistedFolders(sweepSettle_); }

    // Stops the opening and the sweep under way, without waiting for them.
    void cancel();

    // AppModel::start, startIndexing and removeRoot.
    void start();
    void startIndexing();
    void removeRoot(const QString& root);

signals:
    void finished();

private:
    void adoptLibrary(TaskOutcome<IndexStore>& opened);
    void complete();

    Host host_;
    bool finished_ = true;
    bool begun_ = false;
    // Whether the store is the stand-in in memory until the library file is open.
    bool standingIn_ = false;
    bool startWaiting_ = false;
    bool indexingWaiting_ = false;
    bool started_ = false;
    // Folders removed from the list while the library opened.
    QStringList removedWaiting_;
    LibraryOpener opener_;
    std::chrono::milliseconds sweepSettle_ = sweepSettle;
    TaskHandle openTask_;
    // Goes first, waiting for its batch to stop, before the store it sweeps closes.
    UnlistedFolderSweep sweep_;
};
