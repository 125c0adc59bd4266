#pragma once

#include "Onboarding.h"
#include "index/FileKind.h"
#include "index/FileRecord.h"
#include "views/ScreenID.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class CleanUpModel;
class DuplicatesModel;
class FileActions;
class IndexingStatus;
class LibraryModel;
class MeetingRecorder;
class MeetingsModel;
class QJSEngine;
class QQmlEngine;
class SearchModel;

// What the home dashboard and the first-run sheet (the QML module
// Ondrel.Home) read from the application, as the singleton `Home`: the
// greeting and the summary line, the texts of every card as the models stand,
// and the actions behind the cards and the search field. The root model makes
// it and keeps it; it loads nothing itself but the clean-up suggestions each
// time the dashboard comes into view. Main thread.
class HomeScreen : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Home)
    QML_SINGLETON
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY kindsChanged)
    // The grid's tiles are this many and stay: as the figures move only their texts change.
    Q_PROPERTY(int tileCount READ tileCount CONSTANT)
    Q_PROPERTY(QString storageSubtitle READ storageSubtitle NOTIFY kindsChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY kindsChanged)
    Q_PROPERTY(QString cleanUpValue READ cleanUpValue NOTIFY insightsChanged)
    Q_PROPERTY(QString cleanUpDetail READ cleanUpDetail NOTIFY insightsChanged)
    Q_PROPERTY(QString duplicatesValue READ duplicatesValue NOTIFY insightsChanged)
    Q_PROPERTY(QString duplicatesDetail READ duplicatesDetail NOTIFY insightsChanged)
    Q_PROPERTY(QString meetingsValue READ meetingsValue NOTIFY insightsChanged)
    Q_PROPERTY(QString meetingsDetail READ meetingsDetail NOTIFY insightsChanged)
    Q_PROPERTY(QVariantList recents READ recents NOTIFY recentsChanged)
    Q_PROPERTY(QString recentsEmptyText READ recentsEmptyText NOTIFY headerChanged)
    Q_PROPERTY(QVariantList sources READ sources NOTIFY sourcesChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions CONSTANT)
    // How long a click waits to be sure it is not the first of a double click.
    Q_PROPERTY(int doubleClickInterval READ doubleClickInterval CONSTANT)

public:
    // The parts of the root model the screens reach.
    struct Host {
        AppSettings& settings;
        LibraryModel& library;
        CleanUpModel& cleanUp;
        IndexingStatus& indexing;
        SearchModel& search;
        DuplicatesModel& duplicates;
        MeetingsModel& meetings;
        MeetingRecorder& recorder;
        FileActions& actions;
        // Shows a fixed screen or a library listing without payload; shows the files of a kind.
        std::function<void(ScreenID screen)> show;
        std::function<void(FileKind kind)> showKind;
        std::function<void(const QString& sourceID)> selectSource;
        // Opens a file in its default application.
        std::function<void(const QString& path)> openFile;
        // The account's full name, and the time now (for the greeting).
        std::function<QString()> fullName;
        std::function<QDateTime()> now;
        // What the first-run sheet does to the application.
        std::function<void(const QString& key, const CancellationToken& token)> validateKey;
        std::function<void(const QString& key)> storeKey;
        std::function<void()> closeOnboarding;
        std::function<void()> startIndexing;
        std::function<bool()> keyringRuns{};
    };

    explicit HomeScreen(Host host, QObject* parent = nullptr);
    ~HomeScreen() override;

    static HomeScreen* create(QQmlEngine* engine, QJSEngine*);

    // The five example requests under the search field.
    static const QStringList& exampleRequests();

    // "Good morning, Ann": by the hour now and the account's full name.
    Q_INVOKABLE QString greeting() const;
    QString subtitle() const;
    // Per kind of the grid: kind, label, countLine, sizeLine, filled, itemID.
    QVariantList tiles() const { return tiles_; }
    int tileCount() const;
    QString storageSubtitle() const;
    // Largest first: kind, label, bytes, bytesText, share.
    QVariantList segments() const { return segments_; }
    QString cleanUpValue() const;
    QString cleanUpDetail() const;
    QString duplicatesValue() const;
    QString duplicatesDetail() const;
    QString meetingsValue() const;
    QString meetingsDetail() const;
    // The recent files as FileItem values.
    QVariantList recents() const;
    QString recentsEmptyText() const;
    // The modification date of a recent file as list rows show dates.
    Q_INVOKABLE QString recentDate(int index) const;
    // The first download sources: id, title, countLine.
    QVariantList sources() const { return sources_; }
    QStringList suggestions() const { return exampleRequests(); }
    int doubleClickInterval() const;

    // The dashboard came into view: the clean-up suggestions are computed anew.
    Q_INVOKABLE void appeared();
    // Hands a request to the Search screen and answers it at once; false
    // (and nothing done) when it is only white space.
    Q_INVOKABLE bool submitSearch(const QString& text);
    // The home field took the keys: a request may follow.
    Q_INVOKABLE void prepareSearch();
    Q_INVOKABLE void openKind(const QString& kind);
    Q_INVOKABLE void openCleanUp();
    Q_INVOKABLE void openDuplicates();
    Q_INVOKABLE void openMeetings();
    Q_INVOKABLE void seeAllRecents();
    Q_INVOKABLE void seeAllSources();
    Q_INVOKABLE void showSource(const QString& sourceID);
    // Quick Look on a recent file, paging through all of them; opening it.
    Q_INVOKABLE void previewRecent(int index);
    Q_INVOKABLE void openRecent(int index);

    // A first-run sheet's state, new for each sheet and owned by QML.
    Q_INVOKABLE Onboarding* newOnboarding();

signals:
    void headerChanged();
    void kindsChanged();
    void insightsChanged();
    void recentsChanged();
    void sourcesChanged();

private:
    void updateKinds();
    void updateSources();
    std::optional<FileRecord> recentAt(int index) const;

    Host host_;
    QVariantList tiles_;
    QVariantList segments_;
    QVariantList sources_;
};
