#pragma once

#include "UpdateFeed.h"
#include "settings/PreferencesStore.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Ondrel's own software-update framework: it reads the RSS feed of releases
// at the address kept in the preferences ("updateFeedURL"), compares the
// newest release with the running version, checks on its own schedule while
// automatic checks are on ("automaticallyChecksForUpdates", every
// "updateCheckInterval" seconds after "lastUpdateCheck"), and asks for its
// result to be shown: always after a check the user started, and after a
// scheduled check only when a newer version exists. Main thread.
class UpdateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The updater's own")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY resultChanged)
    Q_PROPERTY(QString resultMessage READ resultMessage NOTIFY resultChanged)
    Q_PROPERTY(QUrl resultURL READ resultURL NOTIFY resultChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)

public:
    enum class Outcome { UpToDate, UpdateAvailable, Failed };
    struct Result {
        Outcome outcome = Outcome::UpToDate;
        std::optional<UpdateRelease> release;
        QString error;
        bool userInitiated = false;
    };

    static inline const QString defaultFeedURL = QStringLiteral("https://corvath.com/ondrel/appcast.xml");
    static constexpr int defaultInterval = 86400;
    static constexpr int minimumInterval = 3600;
    static constexpr int maximumInterval = 7 * 86400;
    // The most a feed may weigh; a larger answer is cut off as a failure.
    static constexpr qint64 maximumFeedBytes = 4 * 1024 * 1024;

    // `startingUpdater` starts the schedule at once (as `startUpdater`).
    UpdateController(std::shared_ptr<PreferencesStore> defaults, QString currentVersion, bool startingUpdater,
                     QObject* parent = nullptr);
    ~UpdateController() override;

    // Allows checks and, while automatic checks are on, schedules the next one.
    void startUpdater();

    bool canCheckForUpdates() const { return canCheck_; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool value);

    // A check the user asked for; its result is always shown. Does nothing
    // while a check runs or before the updater started.
    Q_INVOKABLE void checkForUpdates();
    // A scheduled check; only a newer version is shown.
    void checkForUpdatesInBackground();

    QUrl feedURL() const;
    // The check interval in seconds, clamped to one hour … one week.
    int checkInterval() const;
    std::optional<QDateTime> lastCheck() const;
    // When the schedule will check next; none while automatic checks are off.
    std::optional<QDateTime> nextScheduledCheck() const;

    const QString& currentVersion() const { return currentVersion_; }
    const std::optional<Result>& lastResult() const { return result_; }
    QString resultTitle() const;
    QString resultMessage() const;
    QUrl resultURL() const;

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void resultChanged();
    // Every finished check.
    void checkFinished();
    // The result should be shown to the user now.
    void presentResult();

private:
    void setCanCheck(bool value);
    void startCheck(bool userInitiated);
    void finish(Result result);
    void schedule();

    std::shared_ptr<PreferencesStore> defaults_;
    QString currentVersion_;
    bool started_ = false;
    bool canCheck_ = false;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer timer_;
    std::optional<QDateTime> nextCheck_;
    std::optional<Result> result_;
};
