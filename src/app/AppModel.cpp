#include "AppModel.h"
#include "AppModelFileActions.h"

#include "index/IndexLog.h"
#include "index/LibrarySchema.h"
#include "platform/AccountName.h"
#include "platform/BackgroundTask.h"
#include "platform/FileManager.h"
#include "platform/FileStatus.h"
#include "platform/NativePath.h"
#include "platform/TestHost.h"
#include "retrieval/Citation.h"
#include "views/Formatters.h"
#include "views/QmlSingleton.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {
const QString kSmartModel = QStringLiteral("smartModel");
const QString kIndexRoots = QStringLiteral("OndrelIndexRoots");

std::unique_ptr<IndexStore> openInMemory()
{
    auto db = SQLiteDatabase::open(QStringLiteral(":memory:"));
    LibrarySchema::migrate(*db);
    return std::make_unique<IndexStore>(db);
}

// At each open the rows of folders no longer listed are marked to go: a
// removal the run could not apply to the library (it quit before the library
// was open) is applied then, and any other leftover with it. Marking is one
// short write; the rows go in a sweep once the library is open, out of every
// listing meanwhile.
void leaveUnlistedFolders(IndexStore& library, const std::optional<QStringList>& listed)
{
    if (!listed)
        return;
    try {
        if (const int64_t leaving = library.sweep().leaveOutside(*listed))
            qCInfo(indexLog) << "Rows of folders no longer indexed to remove:" << leaving;
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote()
            << "The rows of folders no longer indexed stay:" << error.errorDescription();
    } catch (const std::exception& error) {
        qCWarning(indexLog) << "The rows of folders no longer indexed stay:" << error.what();
    }
}

// How often a background wait looks for a quit.
constexpr std::chrono::milliseconds kQuitCheck{20};

// Waits `time` on a background thread, or less: a quit cuts it short.
void waitOut(std::chrono::milliseconds time, const CancellationToken& cancel)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        cancel.throwIfCancelled();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kQuitCheck));
    }
    cancel.throwIfCancelled();
}

QUrl fileURL(const FileRecord& file) { return NativePath::fileUrl(file.path); }

bool keyPresent(const std::optional<QString>& key) { return key && !key->isEmpty(); }

void putOnClipboard(std::unique_ptr<QMimeData> data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setMimeData(data.release());
}
} // namespace

AppModel::AppModel(AppSettings& settings, APIKeyStore& keys, QObject* parent)
    : AppModel(settings, keys, StartUp::Immediate, parent)
{}

AppModel::AppModel(AppSettings& settings, APIKeyStore& keys, StartUp startUp, QObject* parent)
    : QObject(parent), settings_(settings), keys_(keys), startUpFinished_(startUp == StartUp::Immediate),
      opener_([](const QString& path, const CancellationToken& cancel) { return IndexStore(path, cancel); }),
      sweeper_([](IndexStore& store, const CancellationToken& cancel) {
          return store.sweep().sweepLeaving(cancel);
      })
{
    indexing_ = std::make_unique<IndexingStatus>();
    updater_ = std::make_unique<AppUpdater>(settings_.sharedDefaults(), QString(), startUpFinished_);
    // Test-host mode seeds its library in memory before any window: it is the one.
    if (startUpFinished_ || isRunningTests()) {
        openStore();
    } else {
        store_ = openInMemory();
        standingIn_ = true;
    }
    meetingStore_ = std::make_unique<MeetingStore>(*store_);
    engine_ = std::make_unique<SearchEngine>(*store_);
    indexer_ = std::make_unique<Indexer>(*store_, *indexing_);
    connect(indexing_.get(), &IndexingStatus::libraryErrorChanged, this,
            [this] { setToast(libraryErrorPrefix + indexing_->libraryError()); });
    ClaudeClient::Options options;
    options.maxRetries = 2;
    if (const std::optional<QByteArray> baseURL = settings_.claudeBaseURL())
        options.baseURL = *baseURL;
    claude_ = std::make_unique<ClaudeClient>(apiKeyProvider(), options);
    recorder_ = std::make_unique<MeetingRecorder>(*meetingStore_);
    if (startUpFinished_) {
        hasAPIKey_ = keyPresent(keys_.key());
        setAPIKeyPlace(hasAPIKey_ ? keys_.source() : APIKeyStore::Source::None, false);
    }
    library_ = std::make_unique<LibraryModel>(*store_);
    library_->follow(*indexing_);
    library_->setStoreReady(startUpFinished_);
    cleanUp_ = std::make_unique<CleanUpModel>(*store_);
    cleanUp_->follow(*indexing_, *library_);
    cleanUp_->setStoreReady(startUpFinished_);
    search_ = std::make_unique<SearchModel>(*engine_, *claude_, settings_);
    search_->setLibraryReady(!standingIn_);
    meetings_ = std::make_unique<MeetingsModel>(*meetingStore_, *store_, *recorder_, *claude_, settings_);
    meetings_->setLibraryReady(!standingIn_);
    auto agent = std::make_unique<AskAgent>(*claude_, smartModelProvider(), LibraryRetriever{*store_, *meetingStore_},
                                            *engine_, *meetingStore_, 8);
    ask_ = std::make_unique<AskModel>(std::move(agent));
    ask_->setLibraryReady(!standingIn_);
    askScreens_ = std::make_unique<AskScreens>(AskScreens::Host{
        *ask_,
        [this] { return hasAPIKey_; },
        [this](const Citation& citation) { open(citation); },
        [](const QUrl& url) { QDesktopServices::openUrl(url); },
    });
    connect(this, &AppModel::hasAPIKeyChanged, askScreens_.get(), &AskScreens::notifyAPIKey);
    duplicates_ = std::make_unique<DuplicatesModel>(*store_);
    duplicates_->setLibraryReady(!standingIn_);
    duplicates_->setMoveToTrash([this](const QList<FileRecord>& files, const FileActions::TrashGuard& stillCopy) {
        return moveToTrash(files, stillCopy);
    });
    sidebar_ = std::make_unique<SidebarModel>(settings_, *library_);
    makeLibraryScreens();
    makeHomeScreen();
    makeTidyScreens();
    makeSearchScreens();
    meetingScreens_ = std::make_unique<MeetingScreens>(MeetingScreens::Host{
        *meetings_,
        settings_,
        [this] { return hasAPIKey_; },
        [this](const QString& text) { setToast(text); },
        [this](const Citation& citation) { open(citation); },
    });
    connect(this, &AppModel::hasAPIKeyChanged, meetingScreens_.get(), &MeetingScreens::notifyHasAPIKey);
    showOnboarding_ = !settings_.onboardingComplete() && !isRunningTests();
    if (startUpFinished_)
        sweepUnlistedFolders(sweepSettle_);
}

void AppModel::makeLibraryScreens()
{
    libraryActions_ = std::make_unique<AppModelFileActions>(*this);
    libraryScreens_ = std::make_unique<LibraryScreens>(LibraryScreens::Host{
        *store_,
        *indexing_,
        settings_,
        *library_,
        *libraryActions_,
        [](const QString& itemID) {
            const std::optional<SidebarItem> item = SidebarItem::fromID(itemID);
            return item ? item->filter() : std::nullopt;
        },
        [this] { return showInspector_; },
        [this](bool value) { setShowInspector(value); },
        [this] { return selectedSource_; },
        [this](const std::optional<QString>& id) { setSelectedSource(id); },
        [this](const FileRecord& file) { setInspectedFile(file); },
    });
    LibraryScreens* screens = libraryScreens_.get();
    connect(this, &AppModel::showInspectorChanged, screens, &LibraryScreens::notifyShowInspector);
    connect(this, &AppModel::selectedSourceChanged, screens, &LibraryScreens::notifySelectedSource);
    connect(this, &AppModel::previewPaged, screens, &LibraryScreens::previewPaged);
    connect(this, &AppModel::inspectedFileChanged, screens,
            [this, screens] { screens->inspector()->setFile(inspectedFile_); });
}

void AppModel::makeHomeScreen()
{
    homeScreen_ = std::make_unique<HomeScreen>(HomeScreen::Host{
        settings_,
        *library_,
        *cleanUp_,
        *indexing_,
        *search_,
        *duplicates_,
        *meetings_,
        *recorder_,
        *libraryActions_,
        [this](ScreenID screen) { setSelection(SidebarItem::of(screen)); },
        [this](FileKind kind) { setSelection(SidebarItem::ofKind(kind)); },
        [this](const QString& sourceID) { setSelectedSourceText(sourceID); },
        [](const QString& path) { QDesktopServices::openUrl(NativePath::fileUrl(path)); },
        &AccountName::fullName,
        &QDateTime::currentDateTime,
        [claude = claude_.get()](const QString& key, const CancellationToken& token) {
            claude->validateKey(key, token);
        },
        [this](const QString& key) { setAPIKey(key); },
        [this] { setShowOnboarding(false); },
        [this] { startIndexing(); },
        &APIKeyStore::keyringRuns,
    });
}

void AppModel::makeTidyScreens()
{
    tidyScreens_ = std::make_unique<TidyScreens>(TidyHost{
        *store_,
        *indexing_,
        *cleanUp_,
        *duplicates_,
        *libraryActions_,
        [this] { return toastText(); },
        [this](const QString& text) { setToast(text); },
    });
}

void AppModel::makeSearchScreens()
{
    searchScreens_ = std::make_unique<SearchScreens>(SearchScreens::Host{
        *search_,
        settings_,
        [this] { return hasAPIKey_; },
        [this] { return focusSearchField_; },
        [this](bool value) { setFocusSearchField(value); },
        [this](const QVariant& file) { inspectItem(file); },
        [this](const QVariant& file, const QVariantList& files) { previewItem(file, files); },
        [this] { setSelection(SidebarItem::search()); },
    });
    SearchScreens* screens = searchScreens_.get();
    connect(this, &AppModel::hasAPIKeyChanged, screens, &SearchScreens::notifyAPIKey);
    connect(this, &AppModel::focusSearchFieldChanged, screens, &SearchScreens::notifyFocusSearchField);
    connect(this, &AppModel::previewPaged, screens, &SearchScreens::previewPaged);
}

AppModel* AppModel::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<AppModel>(engine);
}

AppModel::~AppModel()
{
    // Quitting does not wait for the library: its opening stops at the next
    // check of the token and publishes nothing.
    openTask_.cancel();
    // Nor for the sweep of folders no longer listed: the batch it is in rolls
    // back, and the next start goes on with the rest.
    sweep_.cancel();
    // Nor for the helpers' reads: the indexer ends them, and its work, before
    // the models it reports to go.
    indexer_->shutDown();
}

void AppModel::openStore()
{
    QString failure;
    try {
        if (isRunningTests()) {
            store_ = openInMemory();
        } else {
            store_ = std::make_unique<IndexStore>(settings_.databasePath());
            if (const std::optional<QString> copy = store_->damagedCopy())
                toast_ = damagedLibraryToast(*copy);
            leaveUnlistedFolders(*store_, settings_.libraryFolders());
        }
        return;
    } catch (const UserError& error) {
        failure = error.errorDescription();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    store_ = openInMemory();
    toast_ = databaseErrorPrefix + failure;
}

QString AppModel::damagedLibraryToast(const QString& copy)
{
    return QStringLiteral("The library database was damaged: it was kept as “%1” and a new one started.")
        .arg(QFileInfo(copy).fileName());
}

void AppModel::openLibrary()
{
    openTask_ = runInBackground(
        this,
        [open = opener_, path = settings_.databasePath(),
         listed = settings_.libraryFolders()](const CancellationToken& cancel) {
            IndexStore library = open(path, cancel);
            // A quit meanwhile leaves the leftovers to the next open; a folder
            // removed after `listed` was read waits in `removedWaiting_`.
            cancel.throwIfCancelled();
            leaveUnlistedFolders(library, listed);
            return library;
        },
        [this](TaskOutcome<IndexStore>& opened) { adoptLibrary(opened); });
    // A library that opens at once is not worth a word.
    QTimer::singleShot(openingNotice, this, [this] {
        if (!startUpFinished_)
            indexing_->setOpeningLibrary(true);
    });
}

void AppModel::adoptLibrary(TaskOutcome<IndexStore>& opened)
{
    std::optional<QString> toast;
    try {
        // The stores and models hold the store by reference: the library takes
        // the stand-in's place under all of them.
        store_->adopt(std::move(opened.get()));
        if (const std::optional<QString> copy = store_->damagedCopy())
            toast = damagedLibraryToast(*copy);
        // What a screen read meanwhile came from the stand-in.
        indexing_->increaseRevision();
    } catch (const UserError& error) {
        // The stand-in, a library in memory, stays the library of the run.
        toast = databaseErrorPrefix + error.errorDescription();
    } catch (const std::exception& error) {
        toast = databaseErrorPrefix + QString::fromUtf8(error.what());
    }
    if (toast)
        setToast(*toast);
    completeStartUp();
}

void AppModel::finishStartUp()
{
    if (startUpFinished_ || std::exchange(startUpBegun_, true))
        return;
    updater_->startUpdater();
    keyTask_ = runInBackground(
        this,
        [keys = &keys_](const CancellationToken&) {
            return std::pair(keyPresent(keys->key()), keys->source());
        },
        [this](TaskOutcome<std::pair<bool, APIKeyStore::Source>>& outcome) {
            if (!outcome.ok())
                return;
            const auto [present, source] = outcome.get();
            setHasAPIKey(present);
            setAPIKeyPlace(present ? source : APIKeyStore::Source::None, false);
        });
    // Test-host mode's library in memory is the one of the run already.
    if (isRunningTests())
        completeStartUp();
    else
        openLibrary();
}

void AppModel::completeStartUp()
{
    startUpFinished_ = true;
    standingIn_ = false;
    // Before what waited reads the library: a folder removed meanwhile is gone from it.
    const QStringList removed = std::exchange(removedWaiting_, {});
    for (const QString& root : removed)
        removeRoot(root);
    // What an earlier run left waits for the start-up to settle (a folder
    // removed meanwhile began the sweep already).
    if (removed.isEmpty())
        sweepUnlistedFolders(sweepSettle_);
    meetings_->setLibraryReady(true);
    search_->setLibraryReady(true);
    ask_->setLibraryReady(true);
    duplicates_->setLibraryReady(true);
    indexing_->setOpeningLibrary(false);
    library_->setStoreReady(true);
    cleanUp_->setStoreReady(true);
    if (std::exchange(startWaiting_, false))
        start();
    if (indexingWaiting_)
        startIndexing();
    emit startUpFinished();
}

bool AppModel::isRunningTests() { return TestHost::isActive(); }

ClaudeClient::KeyProvider AppModel::apiKeyProvider() const
{
    APIKeyStore* keys = &keys_;
    return [keys] { return keys->key(); };
}

std::function<QString()> AppModel::smartModelProvider() const
{
    std::shared_ptr<PreferencesStore> defaults = settings_.sharedDefaults();
    return [defaults] { return defaults->string(kSmartModel).value_or(AppSettings::defaultSmartModel); };
}

void AppModel::start()
{
    if (isRunningTests())
        return;
    if (!startUpFinished_) {
        startWaiting_ = true;
        return;
    }
    // The request parser's patterns compile now, off the GUI thread, rather
    // than on the first keystroke in the search field.
    runInBackground(this, [](const CancellationToken&) { LocalQueryParser::warmUp(); }, [](auto&) {});
    if (settings_.onboardingComplete() || settings_.defaults().string(kIndexRoots).has_value())
        startIndexing();
    meetings_->reload();
    // A recording the process could not finish (killed, the computer went
    // down, a full disk) is finished now, as a stop would have, and the notes
    // a quit did not wait for are written.
    meetings_->closeUnfinished();
}

void AppModel::startIndexing()
{
    // The indexer must not run on the stand-in while the library opens (the
    // settings window's rescan): it starts once the library is there.
    if (standingIn_) {
        indexingWaiting_ = true;
        return;
    }
    indexingWaiting_ = false;
    // A folder listed again before its rows were all swept keeps those left.
    try {
        store_->sweep().keepRoots(settings_.indexRoots());
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote() << "The rows of folders listed again may go:" << error.errorDescription();
    }
    // A folder not there now (a disk not mounted) is read once a mount brings it.
    QStringList roots;
    QStringList absent;
    for (const QString& root : settings_.indexRoots())
        (QFileInfo::exists(root) ? roots : absent).append(root);
    indexer_->start(roots, absent);
}

void AppModel::removeRoot(const QString& root)
{
    // Not walked nor watched from now on, whatever the library does.
    indexer_->dropRoot(root);
    if (standingIn_) {
        removedWaiting_.append(root);
        return;
    }
    try {
        store_->sweep().leaveRoot(root);
        // Listed again later, it is read wherever it is then.
        store_->facts().forgetReadOn(root);
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote() << "The rows of a folder no longer indexed stay:" << error.errorDescription();
    } catch (const std::exception& error) {
        qCWarning(indexLog) << "The rows of a folder no longer indexed stay:" << error.what();
    }
    indexing_->increaseRevision();
    sweepUnlistedFolders();
}

void AppModel::sweepUnlistedFolders(std::chrono::milliseconds settle)
{
    if (standingIn_)
        return;
    try {
        if (!store_->sweep().hasLeavingRows())
            return;
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote() << "The rows of folders no longer indexed stay:" << error.errorDescription();
        return;
    }
    // One sweep at a time: a newer one takes over what is left, with a folder
    // removed since.
    sweep_.start(
        this,
        [store = store_.get(), sweeper = sweeper_, settle](const CancellationToken& cancel) {
            // The rows wait for the first screens and the first search, not
            // the other way round: the first batches, on a file nothing has
            // read yet, would hold up the first reads.
            waitOut(settle, cancel);
            return sweeper(*store, cancel);
        },
        [](TaskOutcome<int64_t>& outcome) {
            try {
                qCInfo(indexLog) << "Rows of folders no longer indexed removed:" << outcome.get();
            } catch (const UserError& error) {
                qCWarning(indexLog).noquote()
                    << "The rows of folders no longer indexed stay until the next start:" << error.errorDescription();
            } catch (const std::exception& error) {
                qCWarning(indexLog) << "The rows of folders no longer indexed stay until the next start:"
                                    << error.what();
            }
        },
        TaskPools::lengthy());
}

void AppModel::setAPIKey(const std::optional<QString>& key)
{
    // A read still running would bring back the key this replaces.
    keyTask_.cancel();
    // The store keeps (or forgets) the key for this run at once, whatever the
    // keyring does; a save still running is superseded and stays quiet.
    keySaveTask_.cancel();
    const APIKeyStore::Pending pending = keys_.keep(key);
    setHasAPIKey(!pending.key.isEmpty());
    setAPIKeyPlace(pending.key.isEmpty() ? APIKeyStore::Source::None : APIKeyStore::Source::ThisRun, true);
    keySaveTask_ = runInBackground(
        this, [keys = &keys_, pending](const CancellationToken&) { return keys->write(pending); },
        [this](TaskOutcome<std::optional<KeyringError>>& outcome) {
            // The user learns that the keyring did not follow, and what that means.
            if (!outcome.ok())
                setToast(QStringLiteral("Couldn't save your Claude API key in the keyring."), longToast);
            else if (const std::optional<KeyringError>& failure = outcome.get())
                setToast(failure->errorDescription(), longToast);
            setAPIKeyPlace(keys_.source(), false);
        });
}

void AppModel::setAPIKeyPlace(APIKeyStore::Source source, bool saving)
{
    QString place;
    switch (source) {
    case APIKeyStore::Source::None:
        break;
    case APIKeyStore::Source::Keyring:
        place = QStringLiteral("saved in your keyring");
        break;
    case APIKeyStore::Source::Environment:
        place = QStringLiteral("from ANTHROPIC_API_KEY");
        break;
    case APIKeyStore::Source::ThisRun:
        place = saving ? QStringLiteral("saving in your keyring\u2026") : QStringLiteral("this run only, not saved");
        break;
    }
    if (place == apiKeyPlace_)
        return;
    apiKeyPlace_ = place;
    emit apiKeyPlaceChanged();
}

// MARK: Observable state

void AppModel::setSelection(const std::optional<SidebarItem>& item)
{
    if (item == selection_)
        return;
    selection_ = item;
    // The inspector shows what the screen in view chose: a file chosen on
    // another screen does not follow the person to this one, where nothing
    // in the list would say why it is there.
    setInspectedFile(std::nullopt);
    emit selectionChanged();
}

void AppModel::choose(const QString& id)
{
    setSelectionID(id);
    if (selection_ == SidebarItem::search())
        setFocusSearchField(true);
    else if (selection_ == SidebarItem::ask())
        askScreens_->setFocusComposer(true);
}

void AppModel::setSelectedSource(const std::optional<QString>& id)
{
    if (id == selectedSource_)
        return;
    selectedSource_ = id;
    emit selectedSourceChanged();
}

void AppModel::setShowInspector(bool value)
{
    if (value == showInspector_)
        return;
    showInspector_ = value;
    emit showInspectorChanged();
}

void AppModel::setInspectedFile(const std::optional<FileRecord>& file)
{
    if (file == inspectedFile_)
        return;
    inspectedFile_ = file;
    emit inspectedFileChanged();
}

void AppModel::setPreviewURL(const std::optional<QUrl>& url)
{
    if (url == previewURL_)
        return;
    previewURL_ = url;
    emit previewURLChanged();
}

void AppModel::pagePreview(QUrl url)
{
    if (!previewURL_ || url == previewURL_)
        return;
    // In the stored form of paths, which a name that is not UTF-8 keeps only through NativePath.
    const QString from = NativePath::fromFileUrl(*previewURL_);
    setPreviewURL(url);
    emit previewPaged(from, NativePath::fromFileUrl(url));
}

void AppModel::setPreviewURLs(const QList<QUrl>& urls)
{
    if (urls == previewURLs_)
        return;
    previewURLs_ = urls;
    emit previewURLsChanged();
}

void AppModel::setShowOnboarding(bool value)
{
    if (value == showOnboarding_)
        return;
    showOnboarding_ = value;
    emit showOnboardingChanged();
}

void AppModel::setFocusSearchField(bool value)
{
    if (value == focusSearchField_)
        return;
    focusSearchField_ = value;
    emit focusSearchFieldChanged();
}

void AppModel::setHasAPIKey(bool value)
{
    if (value == hasAPIKey_)
        return;
    hasAPIKey_ = value;
    emit hasAPIKeyChanged();
}

void AppModel::setToast(const std::optional<QString>& text, int duration)
{
    if (text == toast_)
        return;
    toast_ = text;
    toastDuration_ = duration;
    emit toastChanged();
}

// MARK: File actions

void AppModel::preview(const FileRecord& file, const QList<FileRecord>& list)
{
    QList<QUrl> urls;
    if (list.isEmpty()) {
        urls.append(fileURL(file));
    } else {
        for (const FileRecord& record : list)
            urls.append(fileURL(record));
    }
    setPreviewURLs(urls);
    setPreviewURL(fileURL(file));
}

void AppModel::open(const QList<FileRecord>& files)
{
    for (const FileRecord& file : files) {
        if (openURL_)
            openURL_(fileURL(file));
        else
            QDesktopServices::openUrl(fileURL(file));
    }
}

void AppModel::revealInFinder(const QList<FileRecord>& files)
{
    QStringList paths;
    for (const FileRecord& file : files)
        paths.append(file.path);
    FileManager::reveal(paths);
}

void AppModel::copyFiles(const QList<FileRecord>& files)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const FileRecord& file : files) {
        const QUrl url = fileURL(file);
        urls.append(url);
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    // File managers of GNOME lineage paste files from this form.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    putOnClipboard(std::move(data));
}

void AppModel::copyPaths(const QList<FileRecord>& files)
{
    QStringList paths;
    for (const FileRecord& file : files)
        paths.append(file.path);
    auto data = std::make_unique<QMimeData>();
    data->setText(paths.join(QLatin1Char('\n')));
    putOnClipboard(std::move(data));
}

void AppModel::copyText(const FileRecord& file)
{
    copyTextTask_.cancel();
    // A store over the same connection keeps it open until the read ends.
    copyTextTask_ = runInBackground(
        this,
        [db = store_->connection(), id = file.id](const CancellationToken&) {
            return IndexStore(db).passages().filePassages(id).join(QLatin1Char('\n'));
        },
        [this, file](TaskOutcome<QString>& outcome) {
            const QString text = outcome.ok() ? outcome.get() : file.textExcerpt.value_or(QString());
            if (text.isEmpty())
                return;
            auto data = std::make_unique<QMimeData>();
            data->setText(text);
            putOnClipboard(std::move(data));
            setToast(QStringLiteral("Copied text from ") + file.name);
        });
}

int AppModel::moveToTrash(const QList<FileRecord>& files, const FileActions::TrashGuard& guard)
{
    QStringList moved;
    QSet<QString> movedSet;
    // A file's space comes free only once every one of its names has gone:
    // a name of a file that keeps another (a hard link) frees nothing, and
    // a file whose names all go frees its size once.
    int64_t freed = 0;
    struct Names {
        int64_t size = 0;
        uint64_t links = 1;
        uint64_t moved = 0;
    };
    QHash<std::pair<uint64_t, uint64_t>, Names> named;
    for (const FileRecord& file : files) {
        // A path listed twice is moved (and counted) once.
        if (movedSet.contains(file.path))
            continue;
        if (!guard(file))
            continue;
        const std::optional<FileStatus> status = FileStatus::of(file.path);
        QString trashedPath;
        if (FileManager::moveToTrash(file.path, &trashedPath)) {
            if (guard.moved) {
                if (const std::optional<FileStatus> after = FileStatus::of(trashedPath))
                    guard.moved(*after);
            }
            moved.append(file.path);
            movedSet.insert(file.path);
            if (status && status->type == FileType::Regular && status->links > 1) {
                Names& names = named[{status->device, status->inode}];
                names.size = std::max<int64_t>(0, file.size);
                names.links = std::max(names.links, status->links);
                ++names.moved;
            } else {
                freed += std::max<int64_t>(0, file.size);
            }
        }
    }
    for (const Names& names : std::as_const(named)) {
        if (names.moved >= names.links)
            freed += names.size;
    }
    try {
        store_->fileRows().removeFiles(moved);
    } catch (const UserError& error) {
        // The items are in the Trash regardless; the next scan drops their rows.
        qCWarning(indexLog).noquote() << "The rows of files moved to the Trash stay until the next scan:"
                                      << error.errorDescription();
    }
    indexing_->increaseRevision();
    if (inspectedFile_ && movedSet.contains(inspectedFile_->path))
        setInspectedFile(std::nullopt);
    setToast(trashToast(moved.size(), freed));
    return int(moved.size());
}

// The Trash sits on the same disk: the space comes back only once it is emptied.
QString AppModel::trashToast(int64_t moved, int64_t freedBytes)
{
    if (moved == 0)
        return QStringLiteral("Couldn't move those files to the Trash.");
    const QString movedText = QStringLiteral("Moved ") + Formatters::count(moved) + QStringLiteral(" file") +
                              (moved == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to the Trash");
    // Files that keep another name free nothing, in the Trash or out of it.
    if (freedBytes <= 0)
        return movedText;
    return movedText + QStringLiteral(" \u00b7 ") + Formatters::fileSize(freedBytes) +
           QStringLiteral(" comes back when the Trash is emptied");
}

void AppModel::pinFolder(const QString& path)
{
    QStringList pinned = settings_.pinnedFolders();
    if (pinned.contains(path))
        return;
    pinned.append(path);
    settings_.setPinnedFolders(pinned);
}

void AppModel::unpinFolder(const QString& path)
{
    QStringList pinned = settings_.pinnedFolders();
    pinned.removeAll(path);
    settings_.setPinnedFolders(pinned);
}

void AppModel::open(const Citation& citation)
{
    if (citation.kind == Citation::Kind::File) {
        const std::optional<int64_t> id = citation.fileID();
        if (!id)
            return;
        std::optional<FileRecord> file;
        try {
            file = store_->fileRows().file(*id);
        } catch (const UserError& error) {
            setToast(error.errorDescription());
            return;
        }
        if (!file)
            return;
        setInspectedFile(file);
        setShowInspector(true);
        preview(*file, {});
        return;
    }
    setSelection(SidebarItem::meetings());
    meetings_->reload();
    meetings_->setSelectedID(citation.ownerID);
}

QList<FileRecord> AppModel::filesByIDs(const QList<qint64>& ids) const
{
    QList<int64_t> wanted(ids.begin(), ids.end());
    QHash<int64_t, FileRecord> found;
    try {
        found = store_->fileRows().files(wanted);
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote() << "Files couldn't be read by id:" << error.errorDescription();
        return {};
    }
    QList<FileRecord> files;
    for (int64_t id : wanted) {
        const auto it = found.constFind(id);
        if (it != found.constEnd())
            files.append(*it);
    }
    return files;
}

int AppModel::moveToTrashByIDs(const QList<qint64>& ids) { return moveToTrash(filesByIDs(ids)); }

void AppModel::copyPathsByIDs(const QList<qint64>& ids) { copyPaths(filesByIDs(ids)); }
