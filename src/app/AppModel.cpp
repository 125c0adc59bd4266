/*
 * Builds and owns the process's whole object graph. Each model is made after everything it takes
 * by reference, and the screens are wired to shared interface state through Host callbacks and
 * signal connections. An immediate start opens the library file at once. A start after the first
 * frame stands the models on an in-memory library until `finishStartUp` hands over to AppStartUp.
 * The shared state (destination, inspector, Quick Look, onboarding, search focus, toast) changes
 * only through setters that emit their signal when the value really changes.
 */
#include "AppModel.h"

#include "platform/AccountName.h"
#include "platform/BackgroundTask.h"
#include "platform/NativePath.h"
#include "platform/SetIfChanged.h"
#include "platform/TestHost.h"
#include "retrieval/Citation.h"
#include "views/FileItem.h"
#include "views/QmlSingleton.h"

#include <QDesktopServices>

#include <chrono>
#include <utility>

namespace {
// The preferences key `smartModelProvider` reads at each call.
const QString kSmartModel = QStringLiteral("smartModel");
} // namespace

AppModel::AppModel(AppSettings& settings, APIKeyStore& keys, QObject* parent)
    : AppModel(settings, keys, StartUp::Immediate, parent)
{}

AppModel::AppModel(AppSettings& settings, APIKeyStore& keys, StartUp startUp, QObject* parent)
    : QObject(parent), settings_(settings)
{
    // Immediate means no part of the start-up waits; AfterFirstFrame leaves the library, the
    // updater and the key to `finishStartUp`.
    const bool startUpFinished = startUp == StartUp::Immediate;
    indexing_ = std::make_unique<IndexingStatus>();
    updater_ = std::make_unique<AppUpdater>(settings_.sharedDefaults(), QString(), startUpFinished);
    // Test-host mode seeds its library in memory before any window: it is the one.
    const bool standingIn = !startUpFinished && !isRunningTests();
    store_ = standingIn ? AppStartUp::openInMemory() : AppStartUp::openStore(settings_, toast_);
    meetingStore_ = std::make_unique<MeetingStore>(*store_);
    engine_ = std::make_unique<SearchEngine>(*store_);
    indexer_ = std::make_unique<Indexer>(*store_, *indexing_);
    makeStartUp(startUpFinished, standingIn);
    // Every library error after construction reaches the toast with the fixed prefix.
    connect(indexing_.get(), &IndexingStatus::libraryErrorChanged, this,
            [this] { setToast(libraryErrorPrefix + indexing_->libraryError()); });
    // Must come before the Claude client: both `options.knownKey` and `apiKeyProvider()` read
    // `apiKey_`.
    makeAPIKey(keys);
    ClaudeClient::Options options;
    options.maxRetries = 2;
    options.knownKey = apiKey_->knownKey();
    // The client keeps its default address unless the settings name one.
    if (const std::optional<QByteArray> baseURL = settings_.claudeBaseURL())
        options.baseURL = *baseURL;
    claude_ = std::make_unique<ClaudeClient>(apiKeyProvider(), options);
    recorder_ = std::make_unique<MeetingRecorder>(*meetingStore_);
    // A deferred start reads the key in the background from `finishStartUp` instead.
    if (startUpFinished)
        apiKey_->readNow();
    library_ = std::make_unique<LibraryModel>(*store_);
    library_->follow(*indexing_);
    // Store readiness follows `startUpFinished`, while library readiness follows `!standingIn`. So
    // a deferred start under a test harness has its library ready but its stores not yet.
    library_->setStoreReady(startUpFinished);
    footer_ = std::make_unique<IndexingFooterModel>(*indexing_, *library_);
    cleanUp_ = std::make_unique<CleanUpModel>(*store_);
    cleanUp_->follow(*indexing_, *library_);
    cleanUp_->setStoreReady(startUpFinished);
    search_ = std::make_unique<SearchModel>(*engine_, *claude_, settings_);
    search_->setLibraryReady(!standingIn);
    meetings_ = std::make_unique<MeetingsModel>(*meetingStore_, *store_, *recorder_, *claude_, settings_);
    meetings_->setLibraryReady(!standingIn);
    // Must precede the screens built below, which take `*fileActions_` by reference.
    makeFileActions();
    auto agent =
        std::make_unique<AskAgent>(*claude_, smartModelProvider(), LibraryRetriever{*store_, *meetingStore_},
                                   *engine_, *meetingStore_, 8);
    ask_ = std::make_unique<AskModel>(std::move(agent));
    ask_->setLibraryReady(!standingIn);
    askScreens_ = std::make_unique<AskScreens>(AskScreens::Host{
        *ask_,
        [this] { return hasAPIKey(); },
        [this](const Citation& citation) { fileActions_->open(citation); },
        [](const QUrl& url) { QDesktopServices::openUrl(url); },
    });
    connect(this, &AppModel::hasAPIKeyChanged, askScreens_.get(), &AskScreens::notifyAPIKey);
    duplicates_ = std::make_unique<DuplicatesModel>(*store_);
    duplicates_->setLibraryReady(!standingIn);
    // The files move in the Move to Trash's own job; their rows and the toast follow here.
    duplicates_->setMoveFiles(&TrashMove::of);
    duplicates_->setTrashed([this](const TrashMove& move) { fileActions_->trashed(move); });
    sidebar_ = std::make_unique<SidebarModel>(settings_, *library_);
    makeLibraryScreens();
    makeHomeScreen();
    makeTidyScreens();
    makeSearchScreens();
    meetingScreens_ = std::make_unique<MeetingScreens>(MeetingScreens::Host{
        *meetings_,
        settings_,
        [this] { return hasAPIKey(); },
        [this](const QString& text) { setToast(text); },
        [this](const Citation& citation) { fileActions_->open(citation); },
    });
    connect(this, &AppModel::hasAPIKeyChanged, meetingScreens_.get(), &MeetingScreens::notifyHasAPIKey);
    // Shown only while onboarding is incomplete, and never under a test harness.
    showOnboarding_ = !settings_.onboardingComplete() && !isRunningTests();
    // The deferred start does not call this here.
    if (startUpFinished)
        startUp_->sweepLeftovers();
}

void AppModel::makeStartUp(bool finished, bool standingIn)
{
    // These callbacks reach models built after this call, so AppStartUp must not invoke them
    // during construction. The first marks every model ready once the library is open; the second
    // reloads the meetings.
    startUp_ = std::make_unique<AppStartUp>(
        AppStartUp::Host{
            settings_,
            *store_,
            *indexing_,
            *indexer_,
            [this] {
                meetings_->setLibraryReady(true);
                search_->setLibraryReady(true);
                ask_->setLibraryReady(true);
                duplicates_->setLibraryReady(true);
                indexing_->setOpeningLibrary(false);
                library_->setStoreReady(true);
                cleanUp_->setStoreReady(true);
            },
            [this] {
                meetings_->reload();
                // A recording the process could not finish (killed, the computer went
                // down, a full disk) is finished now, as a stop would have, and the notes
                // a quit did not wait for are written.
                meetings_->closeUnfinished();
            },
            [this](const QString& text) { setToast(text); },
        },
        finished, standingIn);
    // Relays AppStartUp's completion as this model's own signal.
    connect(startUp_.get(), &AppStartUp::finished, this, &AppModel::startUpFinished);
}

void AppModel::finishStartUp()
{
    // `begin` refuses a second run, so the update controller, the key read and the library opening
    // each start once.
    if (!startUp_->begin())
        return;
    updater_->startUpdater();
    apiKey_->read();
    startUp_->openLibrary();
}

void AppModel::makeAPIKey(APIKeyStore& keys)
{
    // A refused keyring gets the long toast, since the key then lasts only for this run.
    apiKey_ = std::make_unique<APIKeyState>(APIKeyState::Host{
        keys,
        [this](const QString& text) { setToast(text, longToast); },
        [this] {
            // Notes an earlier run owes wait for a key: a keyring slower than
            // the library (one waiting to be unlocked) brings it only now.
            if (startUp_->hasStarted())
                meetings_->closeUnfinished();
        },
    });
    // The key's signals are relayed so QML reads them off `App`.
    connect(apiKey_.get(), &APIKeyState::hasKeyChanged, this, &AppModel::hasAPIKeyChanged);
    connect(apiKey_.get(), &APIKeyState::placeChanged, this, &AppModel::apiKeyPlaceChanged);
}

void AppModel::makeFileActions()
{
    fileActions_ = std::make_unique<AppFileActions>(AppFileActions::Host{
        *store_,
        *indexing_,
        settings_,
        [this](const QList<QUrl>& urls, const QUrl& url) {
            // The list is set before the URL, so a listener of `previewURLChanged` already finds
            // the list it pages through.
            setPreviewURLs(urls);
            setPreviewURL(url);
        },
        [this]() -> const std::optional<FileRecord>& { return inspectedFile_; },
        [this](const std::optional<FileRecord>& file) { setInspectedFile(file); },
        [this] { setShowInspector(true); },
        [this](const QString& text) { setToast(text); },
        [this](const QString& meetingID) {
            // Switches to Meetings and reloads before selecting, so the meeting is in the list
            // when its id is chosen.
            setSelection(SidebarItem::meetings());
            meetings_->reload();
            meetings_->setSelectedID(meetingID);
        },
    });
}

void AppModel::inspectItem(const QVariant& file)
{
    // A value that yields no record leaves the inspector as it was.
    const QList<FileRecord> records = FileItem::records({file});
    if (!records.isEmpty())
        setInspectedFile(records.first());
}

void AppModel::previewItem(const QVariant& file, const QVariantList& files)
{
    const QList<FileRecord> records = FileItem::records({file});
    if (!records.isEmpty())
        fileActions_->preview(records.first(), FileItem::records(files));
}

void AppModel::makeLibraryScreens()
{
    libraryScreens_ = std::make_unique<LibraryScreens>(LibraryScreens::Host{
        *store_,
        *indexing_,
        settings_,
        *library_,
        *fileActions_,
        [](const QString& itemID) {
            // An unknown id yields no filter.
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
    // The inspector's file follows `inspectedFile_` on each change.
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
        *fileActions_,
        [this](ScreenID screen) { setSelection(SidebarItem::of(screen)); },
        [this](FileKind kind) { setSelection(SidebarItem::ofKind(kind)); },
        [this](const QString& sourceID) { setSelectedSourceText(sourceID); },
        [](const QString& path) { QDesktopServices::openUrl(NativePath::fileUrl(path)); },
        &AccountName::fullName,
        &QDateTime::currentDateTime,
        [claude = claude_.get()](const QString& key, const CancellationToken& token) {
            // Captures the client itself rather than `this`.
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
        *fileActions_,
        [this] { return toastText(); },
        [this](const QString& text) { setToast(text); },
    });
}

void AppModel::makeSearchScreens()
{
    searchScreens_ = std::make_unique<SearchScreens>(SearchScreens::Host{
        *search_,
        settings_,
        [this] { return hasAPIKey(); },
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
    // The engine gets the instance registered for it; ownership stays with whoever registered it.
    return QmlSingleton::take<AppModel>(engine);
}

AppModel::~AppModel()
{
    // Quitting waits neither for the library's opening nor for the sweep.
    startUp_->cancel();
    // Nor for the helpers' reads: the indexer ends them, and its work, before
    // the models it reports to go.
    indexer_->shutDown();
}

bool AppModel::isRunningTests()
{
    return TestHost::isActive();
}

std::function<QString()> AppModel::smartModelProvider() const
{
    // The lambda holds its own reference to the defaults, so it stays usable off the GUI thread
    // and after this call.
    std::shared_ptr<PreferencesStore> defaults = settings_.sharedDefaults();
    return [defaults] { return defaults->string(kSmartModel).value_or(AppSettings::defaultSmartModel); };
}

// MARK: Observable state

void AppModel::setSelection(const std::optional<SidebarItem>& item)
{
    // Choosing the current destination again keeps the inspected file.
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
    // Only Search and Ask take the keyboard; other destinations leave it in the sidebar.
    if (selection_ == SidebarItem::search())
        setFocusSearchField(true);
    else if (selection_ == SidebarItem::ask())
        askScreens_->setFocusComposer(true);
}

void AppModel::setSelectedSource(const std::optional<QString>& id)
{
    setIfChanged(this, selectedSource_, id, &AppModel::selectedSourceChanged);
}

void AppModel::setShowInspector(bool value)
{
    setIfChanged(this, showInspector_, value, &AppModel::showInspectorChanged);
}

void AppModel::setInspectedFile(const std::optional<FileRecord>& file)
{
    setIfChanged(this, inspectedFile_, file, &AppModel::inspectedFileChanged);
}

void AppModel::setPreviewURL(const std::optional<QUrl>& url)
{
    setIfChanged(this, previewURL_, url, &AppModel::previewURLChanged);
}

void AppModel::pagePreview(QUrl url)
{
    // Without an open preview, or when paging to the file already shown, nothing moves and
    // `previewPaged` is not emitted.
    if (!previewURL_ || url == previewURL_)
        return;
    // In the stored form of paths, which a name that is not UTF-8 keeps only through NativePath.
    const QString from = NativePath::fromFileUrl(*previewURL_);
    setPreviewURL(url);
    emit previewPaged(from, NativePath::fromFileUrl(url));
}

void AppModel::setPreviewURLs(const QList<QUrl>& urls)
{
    setIfChanged(this, previewURLs_, urls, &AppModel::previewURLsChanged);
}

void AppModel::setShowOnboarding(bool value)
{
    setIfChanged(this, showOnboarding_, value, &AppModel::showOnboardingChanged);
}

void AppModel::setFocusSearchField(bool value)
{
    setIfChanged(this, focusSearchField_, value, &AppModel::focusSearchFieldChanged);
}

void AppModel::setToast(const std::optional<QString>& text, int duration)
{
    // A repeated text also keeps the old duration: the same text asked again with `longToast`
    // after `shortToast` stays short and emits nothing.
    if (text == toast_)
        return;
    toast_ = text;
    toastDuration_ = duration;
    emit toastChanged();
}
