#pragma once

#include "UpdateController.h"
#include "settings/PreferencesStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

// The thin observable wrapper through which the rest of the application
// reaches the update framework: it makes the controller at construction
// (outside test-host mode) and starts it then or when asked, mirrors whether a check can start now, and
// forwards the automatic-check setting. QML reads it as `Updater` (the
// update window, module Ondrel.Update). Main thread.
class AppUpdater : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Updater)
    QML_SINGLETON
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
                   automaticallyChecksChanged)
    Q_PROPERTY(UpdateController* controller READ controller CONSTANT)

public:
    // `currentVersion` empty takes the application's version. Without
    // `startingUpdater` the controller waits for `startUpdater`.
    explicit AppUpdater(std::shared_ptr<PreferencesStore> defaults, QString currentVersion = {},
                        bool startingUpdater = true, QObject* parent = nullptr);
    ~AppUpdater() override;

    // Makes `engine` ready for the update window: `Updater` is this one.
    void installInto(QQmlEngine& engine);
    static AppUpdater* create(QQmlEngine* engine, QJSEngine*);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool automaticallyChecks() const { return automaticallyChecks_; }
    // Stores the value (readers told only of a change) and passes it to the
    // controller on every assignment.
    void setAutomaticallyChecks(bool value);

    // Starts the controller's schedule; once is enough.
    void startUpdater();
    // Absent in test-host mode.
    UpdateController* controller() const { return controller_.get(); }
    // The check action of the menu and the settings: the controller's
    // user-initiated check, or nothing without a controller.
    Q_INVOKABLE void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksChanged();

private:
    void setCanCheckForUpdates(bool value);

    bool canCheckForUpdates_ = false;
    bool automaticallyChecks_ = false;
    std::unique_ptr<UpdateController> controller_;
    QMetaObject::Connection observation_;
};
