#pragma once

#include "APIKeyState.h"
#include "AppFileActions.h"
#include "SidebarItem.h"
#include "SidebarModel.h"
#include "AppStartUp.h"
#include "ask/AskModel.h"
#include "ask/AskScreens.h"
#include "claude/APIKeyStore.h"
#include "claude/ClaudeClient.h"
#include "home/HomeScreen.h"
#include "index/FileRecord.h"
#include "index/IndexStore.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"
#include "library/IndexingFooterModel.h"
#include "library/LibraryModel.h"
#include "library/LibraryScreens.h"
#include "meetings/notes/MeetingScreens.h"
#include "meetings/notes/MeetingsModel.h"
#include "meetings/recording/MeetingRecorder.h"
#include "meetings/recording/MeetingStore.h"
#include "platform/BackgroundTask.h"
#include "search/LocalQueryParser.h"
#include "search/SearchEngine.h"
#include "search/SearchModel.h"
#include "search/SearchScreens.h"
#include "settings/AppSettings.h"
#include "tidy/CleanUpModel.h"
#include "tidy/DuplicatesModel.h"
#include "tidy/TidyScreens.h"
#include "update/AppUpdater.h"
#include "views/FileActions.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
struct Citation;

// The one root model of the process. It owns, for the life of the process,
// every store and model and hands each dependency by reference to its users,
// and it holds the interface state several screens share: the destination,
// the inspector and its file, the Quick Look request, the onboarding sheet,
// the search-field focus request and the one-line toast. The file actions
// every screen uses (AppFileActions) and the Claude key's state
// (APIKeyState) are units of their own that it holds and wires to that state.
// Construction starts no work but the update controller; `start` begins
// indexing and loads the meetings. Built for a window that should be on
// screen first, it leaves opening the library, starting the update controller
// and reading the key to `finishStartUp`, and opens the library off the GUI
// thread then: upgrading an older one can take a while. Main thread only.
// QML reads it as the singleton `App` of the module Ondrel.App, the one the
// application gave the engine.
class AppModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(AppSettings* settings READ settingsObject CONSTANT)
    Q_PROPERTY(IndexingStatus* indexing READ indexingObject CONSTANT)
    Q_PROPERTY(AppUpdater* updater READ updaterObject CONSTANT)
    Q_PROPERTY(LibraryModel* library READ libraryObject CONSTANT)
    Q_PROPERTY(IndexingFooterModel* footer READ footerObject CONSTANT)
    Q_PROPERTY(SearchModel* search READ searchObject CONSTANT)
    Q_PROPERTY(MeetingsModel* meetings READ meetingsObject CONSTANT)
    Q_PROPERTY(MeetingRecorder* recorder READ recorderObject CONSTANT)
    Q_PROPERTY(AskModel* ask READ askObject CONSTANT)
    Q_PROPERTY(DuplicatesModel* duplicates READ duplicatesObject CONSTANT)
    Q_PROPERTY(SidebarModel* sidebar READ sidebarObject CONSTANT)
    Q_PROPERTY(QString selectionID READ selectionID WRITE setSelectionID NOTIFY selectionChanged)
    Q_PROPERTY(QVariant selectedItem READ selectedItem NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedSource READ selectedSourceText WRITE setSelectedSourceText NOTIFY
                   selectedSourceChanged)
    Q_PROPERTY(bool showInspector READ showInspector WRITE setShowInspector NOTIFY showInspectorChanged)
    Q_PROPERTY(QString inspectedPath READ inspectedPath NOTIFY inspectedFileChanged)
    Q_PROPERTY(QUrl previewURL READ previewURLValue NOTIFY previewURLChanged)
    Q_PROPERTY(QList<QUrl> previewURLs READ previewURLs NOTIFY previewURLsChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(bool focusSearchField READ focusSearchField WRITE setFocusSearchField NOTIFY focusSearchFieldChanged)
    Q_PROPERTY(bool hasAPIKey READ hasAPIKey NOTIFY hasAPIKeyChanged)
    Q_PROPERTY(QString apiKeyPlace READ apiKeyPlace NOTIFY apiKeyPlaceChanged)
    Q_PROPERTY(int toastDuration READ toastDuration NOTIFY toastChanged)
    Q_PROPERTY(QString toast READ toastText NOTIFY toastChanged)

public:
    // The toast, once a run, when the library file fails under a read or a write.
    static inline const QString libraryErrorPrefix = QStringLiteral("Couldn't use the library database: ");

    // What construction leaves for `finishStartUp`: nothing, or the library,
    // the update controller and the key, until the first window is on screen.
    enum class StartUp { Immediate, AfterFirstFrame };

    // Builds the whole object graph. A library that cannot be opened is
    // replaced by an in-memory one and named in the toast; only when that
    // fails too does it throw (UserError): there is nothing to run on then.
    AppModel(AppSettings& settings, APIKeyStore& keys, QObject* parent = nullptr);
    // With `AfterFirstFrame` the models first stand on an empty library in
    // memory (outside test-host mode), which the library file replaces once
    // `finishStartUp` has opened it; until then the statistics and `start` wait.
    AppModel(AppSettings& settings, APIKeyStore& keys, StartUp startUp, QObject* parent = nullptr);
    // Stops an opening of the library that still runs without waiting for it:
    // an upgrade cut short is rolled back, to run again at the next launch.
    ~AppModel() override;

    // The root model given to `engine` (QmlSingleton::provide), left to its owner.
    static AppModel* create(QQmlEngine* engine, QJSEngine*);

    // Whether the process runs under a test harness; read at every call.
    static bool isRunningTests();

    // MARK: Owned objects
    AppSettings& settings() const { return settings_; }
    IndexStore& store() const { return *store_; }
    MeetingStore& meetingStore() const { return *meetingStore_; }
    SearchEngine& engine() const { return *engine_; }
    IndexingStatus& indexing() const { return *indexing_; }
    Indexer& indexer() const { return *indexer_; }
    ClaudeClient& claude() const { return *claude_; }
    MeetingRecorder& recorder() const { return *recorder_; }
    LibraryModel& library() const { return *library_; }
    CleanUpModel& cleanUp() const { return *cleanUp_; }
    SearchModel& search() const { return *search_; }
    MeetingsModel& meetings() const { return *meetings_; }
    AskModel& ask() const { return *ask_; }
    DuplicatesModel& duplicates() const { return *duplicates_; }
    AppUpdater& updater() const { return *updater_; }
    SidebarModel& sidebar() const { return *sidebar_; }
    // What the library screens read, the QML singleton `Library`.
    LibraryScreens& libraryScreens() const { return *libraryScreens_; }
    // What the home dashboard and the first-run sheet read, the QML singleton `Home`.
    HomeScreen& homeScreen() const { return *homeScreen_; }
    // What the Clean Up and Duplicates screens read, the QML singleton `Tidy`.
    TidyScreens& tidyScreens() const { return *tidyScreens_; }
    // What the Ask screen reads, the QML singleton `Ask`.
    AskScreens& askScreens() const { return *askScreens_; }
    // What the Meetings screens read, the QML singleton `Meetings`.
    MeetingScreens& meetingScreens() const { return *meetingScreens_; }
    // What the Search screen reads, the QML singleton `Search`.
    SearchScreens& searchScreens() const { return *searchScreens_; }

    // MARK: Start-up
    // The start-up left for after the first frame, once: starts the update
    // controller, reads in the background whether a key is present and opens
    // the library in the background, dropping the rows of folders no longer
    // listed (AppSettings::libraryFolders), as every opening of the library
    // file does. Once it is open (a failure goes to the toast) it takes the
    // stand-in's place under every store and model, the statistics load,
    // `start` runs when a window asked for it meanwhile, and
    // `startUpFinished` is emitted. An opening that takes more than
    // `AppStartUp::openingNotice` shows in the indexing status until then.
    // The library's steps are AppStartUp's; the calls below hand over to it.
    void finishStartUp();
    // Whether the whole start-up is done: the library the models stand on is the one of the run.
    bool isStartUpFinished() const { return startUp_->isFinished(); }
    // What opens the library file, on a background thread: the store's own
    // opening (IndexStore(path, cancel)) unless a test put another in its place.
    void setLibraryOpener(AppStartUp::LibraryOpener opener) { startUp_->setLibraryOpener(std::move(opener)); }
    // What sweeps the rows of folders no longer listed out of the library, on
    // a background thread, once it is open: the store's own sweep
    // (FolderSweep::sweepLeaving) unless a test put another in its place.
    // The rows are out of every listing from the moment they are marked; a
    // quit stops the sweep within a batch, and the next start goes on.
    void setFolderSweeper(AppStartUp::FolderSweeper sweeper) { startUp_->setFolderSweeper(std::move(sweeper)); }
    // The sweep of what an earlier run left waits this long after the start-up
    // (AppStartUp::sweepSettle unless a test sets another; a folder removed
    // during the run goes at once): the first screens and
    // the first search read a library nothing writes to, and a quit meanwhile
    // has nothing to stop.
    void setFolderSweepSettle(std::chrono::milliseconds settle) { startUp_->setFolderSweepSettle(settle); }
    // Outside test-host mode: starts indexing when onboarding is complete or
    // "OndrelIndexRoots" holds any text, then reloads the meeting list. Runs
    // again for every main window shown.
    Q_INVOKABLE void start() { startUp_->start(); }
    // Hands the index roots that exist, in order, to the indexer (also none);
    // while the models stand on the stand-in for the library, once it is open.
    // A missing folder keeps its rows until it is back, and is read as soon
    // as a mount brings it; so does one that a disk or a share is mounted on
    // while nothing is mounted there (the indexer leaves it unread, and its
    // log says so). A folder listed again
    // before the rows it left were all swept keeps those still there.
    Q_INVOKABLE void startIndexing() { startUp_->startIndexing(); }
    // Stops walking and watching a folder that is no longer indexed at once,
    // forgets where it was read, takes its rows out of every listing, has the
    // screens reload and sweeps the rows out of the library in the
    // background; while the models stand on the stand-in, once the library
    // is open, so that the library's rows go. A failure is logged: the folder
    // is out of the list either way.
    void removeRoot(const QString& root) { startUp_->removeRoot(root); }

    // MARK: The Claude key (APIKeyState)
    // Saves (trimmed) or removes the Claude key (APIKeyState::set). A keyring
    // that refused is named in the toast, left up longer: the key is kept for
    // this run only.
    void setAPIKey(const std::optional<QString>& key) { apiKey_->set(key); }
    Q_INVOKABLE void saveAPIKey(const QString& key) { setAPIKey(key); }
    Q_INVOKABLE void removeAPIKey() { setAPIKey(std::nullopt); }
    bool hasAPIKey() const { return apiKey_->hasKey(); }
    // Where the present key is kept, for the key field (APIKeyState::place).
    const QString& apiKeyPlace() const { return apiKey_->place(); }
    // The Claude client's key source: the key store's key, read per request.
    ClaudeClient::KeyProvider apiKeyProvider() const { return apiKey_->provider(); }
    // The Ask agent's model source: "smartModel" read from the preferences
    // store at each call, else "claude-opus-5". Callable from any thread.
    std::function<QString()> smartModelProvider() const;

    // MARK: Shared interface state
    const std::optional<SidebarItem>& selection() const { return selection_; }
    void setSelection(const std::optional<SidebarItem>& item);
    QString selectionID() const { return selection_ ? selection_->id() : QString(); }
    void setSelectionID(const QString& id) { setSelection(SidebarItem::fromID(id)); }
    // A click on the sidebar's row of `id`: its destination, and the keys go
    // to the field of a screen whose point is a field (Search's, Ask's
    // composer). Stepping through the rows with the keys (setSelectionID)
    // leaves them in the sidebar.
    Q_INVOKABLE void choose(const QString& id);
    QVariant selectedItem() const { return selection_ ? QVariant::fromValue(*selection_) : QVariant(); }
    // The destination named by a text such as "home", "kind:image" or "folder:/a" (none for others).
    Q_INVOKABLE QVariant itemForID(const QString& id) const
    {
        const std::optional<SidebarItem> item = SidebarItem::fromID(id);
        return item ? QVariant::fromValue(*item) : QVariant();
    }

    const std::optional<QString>& selectedSource() const { return selectedSource_; }
    void setSelectedSource(const std::optional<QString>& id);
    QString selectedSourceText() const { return selectedSource_.value_or(QString()); }
    void setSelectedSourceText(const QString& id)
    {
        setSelectedSource(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    }

    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool value);
    const std::optional<FileRecord>& inspectedFile() const { return inspectedFile_; }
    void setInspectedFile(const std::optional<FileRecord>& file);
    QString inspectedPath() const { return inspectedFile_ ? inspectedFile_->path : QString(); }

    const std::optional<QUrl>& previewURL() const { return previewURL_; }
    void setPreviewURL(const std::optional<QUrl>& url);
    QUrl previewURLValue() const { return previewURL_.value_or(QUrl()); }
    const QList<QUrl>& previewURLs() const { return previewURLs_; }
    void setPreviewURLs(const QList<QUrl>& urls);
    // Quick Look paged on to `url` of its list: the preview moves, and the
    // list it was opened from moves its selection along (`previewPaged`).
    // Taken by value: callers page to an entry of the very list that moving
    // the preview replaces.
    void pagePreview(QUrl url);

    bool showOnboarding() const { return showOnboarding_; }
    void setShowOnboarding(bool value);
    bool focusSearchField() const { return focusSearchField_; }
    void setFocusSearchField(bool value);
    // How long the toast stays up, in milliseconds.
    int toastDuration() const { return toastDuration_; }
    static constexpr int shortToast = 3000;
    static constexpr int longToast = 12000;

    const std::optional<QString>& toast() const { return toast_; }
    void setToast(const std::optional<QString>& text, int duration = shortToast);
    QString toastText() const { return toast_.value_or(QString()); }

    // MARK: File actions
    // What every screen does with files (AppFileActions).
    AppFileActions& fileActions() const { return *fileActions_; }
    Q_INVOKABLE void pinFolder(const QString& path) { fileActions_->pinFolder(path); }
    Q_INVOKABLE void unpinFolder(const QString& path) { fileActions_->unpinFolder(path); }

    // A screen's file (a FileItem) shown in the inspector, and Quick Look on
    // it paging through `files` (FileItem values), for QML.
    Q_INVOKABLE void inspectItem(const QVariant& file);
    Q_INVOKABLE void previewItem(const QVariant& file, const QVariantList& files);

    // The file actions by row id, for QML.
    Q_INVOKABLE int moveToTrashByIDs(const QList<qint64>& ids)
    {
        return fileActions_->moveToTrash(fileActions_->filesByIDs(ids));
    }
    Q_INVOKABLE void copyPathsByIDs(const QList<qint64>& ids)
    {
        fileActions_->copyPaths(fileActions_->filesByIDs(ids));
    }

signals:
    void selectionChanged();
    void selectedSourceChanged();
    void showInspectorChanged();
    void inspectedFileChanged();
    void previewURLChanged();
    void previewURLsChanged();
    // Quick Look paged from the file at one path to the file at another.
    void previewPaged(const QString& fromPath, const QString& toPath);
    void showOnboardingChanged();
    void focusSearchFieldChanged();
    void hasAPIKeyChanged();
    void apiKeyPlaceChanged();
    void toastChanged();
    // The start-up after the first frame has finished (see `finishStartUp`).
    void startUpFinished();

private:
    AppSettings* settingsObject() const { return &settings_; }
    IndexingStatus* indexingObject() const { return indexing_.get(); }
    AppUpdater* updaterObject() const { return updater_.get(); }
    LibraryModel* libraryObject() const { return library_.get(); }
    IndexingFooterModel* footerObject() const { return footer_.get(); }
    SearchModel* searchObject() const { return search_.get(); }
    MeetingsModel* meetingsObject() const { return meetings_.get(); }
    MeetingRecorder* recorderObject() const { return recorder_.get(); }
    AskModel* askObject() const { return ask_.get(); }
    DuplicatesModel* duplicatesObject() const { return duplicates_.get(); }
    SidebarModel* sidebarObject() const { return sidebar_.get(); }

    void makeFileActions();
    void makeLibraryScreens();
    void makeHomeScreen();
    void makeTidyScreens();
    void makeSearchScreens();
    void makeStartUp(bool finished, bool standingIn);
    void makeAPIKey(APIKeyStore& keys);

    AppSettings& settings_;
    // Declared in construction order, so that they go in the reverse order:
    // the indexer stops before the store it writes to closes.
    std::unique_ptr<IndexingStatus> indexing_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<IndexStore> store_;
    std::unique_ptr<MeetingStore> meetingStore_;
    std::unique_ptr<SearchEngine> engine_;
    std::unique_ptr<Indexer> indexer_;
    std::unique_ptr<ClaudeClient> claude_;
    std::unique_ptr<MeetingRecorder> recorder_;
    std::unique_ptr<LibraryModel> library_;
    std::unique_ptr<IndexingFooterModel> footer_;
    // Follows the library model's views: goes before it.
    std::unique_ptr<CleanUpModel> cleanUp_;
    std::unique_ptr<SearchModel> search_;
    std::unique_ptr<MeetingsModel> meetings_;
    std::unique_ptr<AskModel> ask_;
    std::unique_ptr<DuplicatesModel> duplicates_;
    std::unique_ptr<SidebarModel> sidebar_;
    std::unique_ptr<AppFileActions> fileActions_;
    std::unique_ptr<LibraryScreens> libraryScreens_;
    std::unique_ptr<HomeScreen> homeScreen_;
    std::unique_ptr<TidyScreens> tidyScreens_;
    std::unique_ptr<AskScreens> askScreens_;
    std::unique_ptr<MeetingScreens> meetingScreens_;
    std::unique_ptr<SearchScreens> searchScreens_;

    std::optional<SidebarItem> selection_ = SidebarItem::home();
    std::optional<QString> selectedSource_;
    bool showInspector_ = false;
    std::optional<FileRecord> inspectedFile_;
    std::optional<QUrl> previewURL_;
    QList<QUrl> previewURLs_;
    bool showOnboarding_ = false;
    bool focusSearchField_ = false;
    int toastDuration_ = shortToast;
    std::optional<QString> toast_;
    std::unique_ptr<APIKeyState> apiKey_;
    // Goes first, waiting for the sweep's batch to stop, before the store it sweeps closes.
    std::unique_ptr<AppStartUp> startUp_;
};
