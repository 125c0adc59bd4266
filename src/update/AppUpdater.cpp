/*
 * Wraps an UpdateController for QML and the rest of the application, keeping two properties
 * readers can watch: whether a check can start, mirrored through a signal connection to the
 * controller, and the automatic-check setting, copied once and then kept as it is assigned. Calls
 * reach the controller only when it exists; in test-host mode none is made, both properties stay
 * false and every forwarding method does nothing.
 */
#include "AppUpdater.h"

#include "UpdateController.h"
#include "platform/SetIfChanged.h"
#include "platform/TestHost.h"
#include "views/QmlSingleton.h"

#include <QCoreApplication>

AppUpdater::AppUpdater(std::shared_ptr<PreferencesStore> defaults, QString currentVersion, bool startingUpdater,
                       QObject* parent)
    : QObject(parent)
{
    // Returns before any controller exists, so controller_ stays null and both properties keep
    // their false defaults.
    if (TestHost::isActive())
        return;
    if (currentVersion.isEmpty())
        currentVersion = QCoreApplication::applicationVersion();
    controller_ = std::make_unique<UpdateController>(std::move(defaults), currentVersion, startingUpdater);
    automaticallyChecks_ = controller_->automaticallyChecksForUpdates();
    // The connection dies with this wrapper, so the controller never calls into a gone one.
    observation_ = connect(controller_.get(), &UpdateController::canCheckForUpdatesChanged, this,
                           [this] { setCanCheckForUpdates(controller_->canCheckForUpdates()); });
    setCanCheckForUpdates(controller_->canCheckForUpdates());
}

AppUpdater::~AppUpdater()
{
    // Members are destroyed before the QObject base would drop this connection, so it is cut here,
    // before controller_ goes.
    disconnect(observation_);
}

void AppUpdater::installInto(QQmlEngine& engine)
{
    QmlSingleton::provide(engine, *this);
}

AppUpdater* AppUpdater::create(QQmlEngine* engine, QJSEngine*)
{
    // QML's singleton factory; the object comes from QmlSingleton::take, paired with the provide
    // call in installInto.
    return QmlSingleton::take<AppUpdater>(engine);
}

void AppUpdater::startUpdater()
{
    if (controller_)
        controller_->startUpdater();
}

void AppUpdater::setAutomaticallyChecks(bool value)
{
    setIfChanged(this, automaticallyChecks_, value, &AppUpdater::automaticallyChecksChanged);
    if (controller_)
        controller_->setAutomaticallyChecksForUpdates(value);
}

void AppUpdater::checkForUpdates()
{
    if (controller_)
        controller_->checkForUpdates();
}

void AppUpdater::setCanCheckForUpdates(bool value)
{
    setIfChanged(this, canCheckForUpdates_, value, &AppUpdater::canCheckForUpdatesChanged);
}
