/*
 * Serves the home dashboard and the first-run sheet to QML from the models and callbacks handed in
 * through Host. The constructor ties the models' change signals to this object's own signals, or
 * to updateKinds and updateSources, which rebuild the cached tile, segment and source lists. Every
 * other property is computed again from the models on each read. The Q_INVOKABLE actions only
 * forward to the Host: the search model, the screen switcher and the file actions. newOnboarding
 * makes a fresh sheet state for each sheet.
 */
#include "HomeScreen.h"

#include "HomeTexts.h"
#include "index/IndexingStatus.h"
#include "library/InspectorModel.h"
#include "library/LibraryModel.h"
#include "meetings/notes/MeetingsModel.h"
#include "meetings/recording/MeetingRecorder.h"
#include "platform/SetIfChanged.h"
#include "search/SearchModel.h"
#include "tidy/CleanUpModel.h"
#include "tidy/DuplicatesModel.h"
#include "views/FileActions.h"
#include "views/FileItem.h"
#include "views/Formatters.h"
#include "views/QmlSingleton.h"
#include "views/Theme.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QStyleHints>
#include <QTimer>

HomeScreen::HomeScreen(Host host, QObject* parent) : QObject(parent), host_(std::move(host))
{
    LibraryModel* library = &host_.library;
    // headerChanged feeds both subtitle and recentsEmptyText, so it follows the counts and the
    // indexing phase.
    connect(library, &LibraryModel::totalCountChanged, this, &HomeScreen::headerChanged);
    connect(library, &LibraryModel::totalBytesChanged, this, &HomeScreen::headerChanged);
    connect(&host_.indexing, &IndexingStatus::phaseChanged, this, &HomeScreen::headerChanged);
    connect(library, &LibraryModel::kindStatsChanged, this, &HomeScreen::updateKinds);
    // The segments' shares and the storage subtitle depend on the total, so a change in total
    // bytes alone rebuilds the kinds as well.
    connect(library, &LibraryModel::totalBytesChanged, this, &HomeScreen::updateKinds);
    connect(library, &LibraryModel::sourcesChanged, this, &HomeScreen::updateSources);
    connect(library, &LibraryModel::recentsChanged, this, &HomeScreen::recentsChanged);
    // The insight cards keep no cache; their getters read the models when this signal makes QML
    // ask again.
    connect(&host_.cleanUp, &CleanUpModel::categoriesChanged, this, &HomeScreen::insightsChanged);
    connect(&host_.duplicates, &DuplicatesModel::lastScanChanged, this, &HomeScreen::insightsChanged);
    connect(&host_.duplicates, &DuplicatesModel::reclaimableBytesChanged, this, &HomeScreen::insightsChanged);
    connect(&host_.meetings, &MeetingsModel::meetingsChanged, this, &HomeScreen::insightsChanged);
    connect(&host_.recorder, &MeetingRecorder::stateChanged, this, &HomeScreen::insightsChanged);
    // Built once here so that the cached lists hold the models' state before QML first reads them.
    updateKinds();
    updateSources();
}

HomeScreen::~HomeScreen() = default;

HomeScreen* HomeScreen::create(QQmlEngine* engine, QJSEngine*) { return QmlSingleton::take<HomeScreen>(engine); }

const QStringList& HomeScreen::exampleRequests()
{
    static const QStringList requests = {
        QStringLiteral("my home electricity plan"), QStringLiteral("pdfs from last week over 5 mb"),
        QStringLiteral("screenshots with a wifi password"), QStringLiteral("invoices from gmail"),
        QStringLiteral("videos over 1 gb")};
    return requests;
}

int HomeScreen::doubleClickInterval() const { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

QString HomeScreen::greeting() const
{
    // Both callbacks may be left empty: the clock then falls back to the current time, and the
    // name to an empty string.
    const QDateTime now = host_.now ? host_.now() : QDateTime::currentDateTime();
    // The hour is taken in local time, from 0 to 23.
    return HomeTexts::greeting(now.toLocalTime().time().hour(), host_.fullName ? host_.fullName() : QString());
}

QString HomeScreen::subtitle() const
{
    return HomeTexts::subtitle(host_.library.totalCount(), host_.library.totalBytes(), host_.indexing.busy());
}

int HomeScreen::tileCount() const { return int(HomeTexts::gridKinds().size()); }

void HomeScreen::updateKinds()
{
    QVariantList tiles;
    for (FileKind kind : HomeTexts::gridKinds()) {
        // A kind with no files may have no statistic; HomeTexts chooses the texts for that case.
        const std::optional<KindStat> stat = host_.library.kindStat(kind);
        tiles.append(QVariantMap{
            {QStringLiteral("kind"), FileKinds::toString(kind)},
            {QStringLiteral("label"), HomeTexts::kindLabel(kind)},
            {QStringLiteral("countLine"), HomeTexts::tileCountLine(stat)},
            {QStringLiteral("sizeLine"), HomeTexts::tileSizeLine(stat)},
            {QStringLiteral("filled"), HomeTexts::tileFilled(stat)},
        });
    }
    QVariantList segments;
    for (const HomeTexts::StorageSegment& segment :
         HomeTexts::storageSegments(host_.library.kindStats(), host_.library.totalBytes())) {
        segments.append(QVariantMap{
            {QStringLiteral("kind"), FileKinds::toString(segment.kind)},
            {QStringLiteral("label"), HomeTexts::kindLabel(segment.kind)},
            {QStringLiteral("bytesText"), Formatters::fileSize(segment.bytes)},
            {QStringLiteral("share"), segment.share},
        });
    }
    // Tiles and segments go through one setIfChanged call with one signal, because tiles, segments
    // and storageSubtitle all notify through kindsChanged.
    setIfChanged(this, std::tie(tiles_, segments_), std::tie(tiles, segments), &HomeScreen::kindsChanged);
}

void HomeScreen::updateSources()
{
    QVariantList sources;
    // mid keeps at most HomeTexts::sourcesShown entries, and fewer when the library has fewer
    // sources.
    for (const SourceStat& stat : host_.library.sources().mid(0, HomeTexts::sourcesShown)) {
        sources.append(QVariantMap{
            {QStringLiteral("id"), stat.source.id},
            {QStringLiteral("title"), InspectorModel::titleOfSource(stat.source.id)},
            {QStringLiteral("countLine"), HomeTexts::sourceCountLine(stat.count)},
        });
    }
    setIfChanged(this, sources_, sources, &HomeScreen::sourcesChanged);
}

QString HomeScreen::storageSubtitle() const { return HomeTexts::storageSubtitle(host_.library.totalBytes()); }

QString HomeScreen::cleanUpValue() const { return HomeTexts::cleanUpValue(host_.cleanUp.bytes()); }

QString HomeScreen::cleanUpDetail() const { return HomeTexts::cleanUpDetail(host_.cleanUp.bytes()); }

QString HomeScreen::duplicatesValue() const
{
    const DuplicatesModel& found = host_.duplicates;
    return HomeTexts::duplicatesValue(found.lastScan(), found.reclaimableBytes(), found.similarBytes());
}

QString HomeScreen::duplicatesDetail() const
{
    const DuplicatesModel& found = host_.duplicates;
    return HomeTexts::duplicatesDetail(found.lastScan(), found.reclaimableBytes(), found.similarBytes());
}

QString HomeScreen::meetingsValue() const
{
    return HomeTexts::meetingsValue(host_.recorder.state() == MeetingRecorder::State::Recording);
}

QString HomeScreen::meetingsDetail() const
{
    const QList<Meeting>& meetings = host_.meetings.meetings();
    // With no meetings the detail text gets no title; otherwise it gets the title of the first
    // meeting in the list.
    return HomeTexts::meetingsDetail(meetings.isEmpty() ? std::nullopt : std::optional<QString>(meetings.first().title));
}

QVariantList HomeScreen::recents() const { return FileItem::items(host_.library.recents()); }

QString HomeScreen::recentDate(int index) const
{
    const std::optional<FileRecord> file = recentAt(index);
    // An index out of range gives relativeDate no date rather than failing.
    return Theme::relativeDate(file ? file->recencyDate() : std::nullopt);
}

QString HomeScreen::recentsEmptyText() const { return HomeTexts::recentsEmptyText(host_.indexing.busy()); }

void HomeScreen::appeared() { host_.cleanUp.refresh(); }

bool HomeScreen::submitSearch(const QString& text)
{
    // A request that HomeTexts::searchRequest refuses changes neither the search text nor the
    // screen.
    const std::optional<QString> request = HomeTexts::searchRequest(text);
    if (!request)
        return false;
    // The text is set before the screen switches, and only then submitted, so the Search screen
    // shows the request it is answering.
    host_.search.setText(*request);
    host_.show(ScreenID::Search);
    host_.search.submit();
    return true;
}

void HomeScreen::prepareSearch()
{
    host_.search.prepareReading();
}

void HomeScreen::openKind(const QString& kind)
{
    // A kind string that FileKinds cannot parse is ignored.
    if (const std::optional<FileKind> parsed = FileKinds::fromString(kind))
        host_.showKind(*parsed);
}

void HomeScreen::openCleanUp() { host_.show(ScreenID::Cleanup); }

void HomeScreen::openDuplicates()
{
    host_.show(ScreenID::Duplicates);
    // A scan starts only when none has run yet; otherwise the screen shows the result of the last
    // scan.
    if (!host_.duplicates.lastScan())
        host_.duplicates.scan();
}

void HomeScreen::openMeetings()
{
    host_.show(ScreenID::Meetings);
    // While the recorder is doing anything other than idling, the screen opens without starting a
    // new meeting.
    if (host_.recorder.state() != MeetingRecorder::State::Idle)
        return;
    // Left to the event loop, as a task of its own: the tap returns at once.
    QTimer::singleShot(0, &host_.meetings, [meetings = &host_.meetings] { meetings->newMeeting(true); });
}

void HomeScreen::seeAllRecents() { host_.show(ScreenID::Recents); }

void HomeScreen::seeAllSources() { host_.show(ScreenID::Sources); }

void HomeScreen::showSource(const QString& sourceID)
{
    // The source is selected before the switch, so the Sources screen opens on it.
    host_.selectSource(sourceID);
    host_.show(ScreenID::Sources);
}

std::optional<FileRecord> HomeScreen::recentAt(int index) const
{
    const QList<FileRecord>& recents = host_.library.recents();
    // QML passes plain row numbers, so any index outside the current list gives nothing.
    if (index < 0 || index >= recents.size())
        return std::nullopt;
    return recents.at(index);
}

void HomeScreen::previewRecent(int index)
{
    // The whole recents list goes along, so the preview can page from this file to the others.
    if (const std::optional<FileRecord> file = recentAt(index))
        host_.actions.preview(*file, host_.library.recents());
}

void HomeScreen::openRecent(int index)
{
    if (const std::optional<FileRecord> file = recentAt(index))
        host_.openFile(file->path);
}

Onboarding* HomeScreen::newOnboarding()
{
    // Each sheet gets its own copies of the Host's callbacks and references; keyringRuns may be an
    // empty function.
    auto* onboarding = new Onboarding(Onboarding::Host{
        host_.settings,
        host_.validateKey,
        host_.storeKey,
        host_.closeOnboarding,
        host_.startIndexing,
        host_.keyringRuns,
    });
    // The sheet has no parent, so JavaScript ownership lets the QML engine delete it once no
    // script holds it.
    QQmlEngine::setObjectOwnership(onboarding, QQmlEngine::JavaScriptOwnership);
    return onboarding;
}
