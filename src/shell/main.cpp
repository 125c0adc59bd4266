// The program entry: one instance per user, the preferences (with the launch
// arguments over them), then the application with its root model and windows.
#include "OndrelApp.h"
#include "SingleInstance.h"
#include "claude/APIKeyStore.h"
#include "platform/TestHost.h"
#include "settings/PreferencesStore.h"
#include "platform/DisplayLocale.h"

#include <QApplication>
#include <QQuickStyle>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // A widgets application: the menu-bar extra is a tray icon with a menu.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setOrganizationName(QStringLiteral("Corvath"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvath Ondrel"));
    QApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.corvath.ondrel"));
    app.setProperty("build", QStringLiteral(ONDREL_BUILD));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    DisplayLocale::apply();

    // A second launch hands its request to the running one and ends here.
    std::unique_ptr<SingleInstance> instance;
    if (!TestHost::isActive()) {
        instance = std::make_unique<SingleInstance>();
        if (!instance->isPrimary()) {
            if (!instance->sendToPrimary("raise"))
                std::fprintf(stderr, "Ondrel is already running but does not answer.\n");
            return 0;
        }
    }

    auto defaults = std::make_shared<PreferencesStore>(PreferencesStore::defaultPath(),
                                                       PreferencesStore::argumentDomain(app.arguments()));
    // The process's one key store, for as long as the application that reads it.
    APIKeyStore keys;
    OndrelApp ondrel(defaults, keys, OndrelApp::Options{});
    try {
        ondrel.app();
    } catch (const UserError& error) {
        std::fprintf(stderr, "Ondrel cannot start: %s\n", qPrintable(error.errorDescription()));
        return 1;
    }
    if (!ondrel.launch())
        return 1;
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::messageReceived, &ondrel,
                         [&ondrel] { ondrel.showMainWindow(); });
    return app.exec();
}
