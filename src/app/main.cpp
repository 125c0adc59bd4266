// The program entry: one instance per user, the preferences (with the launch
// arguments over them), the root model, the theme and the windows.
#include "AppModel.h"
#include "AppModelFileActions.h"
#include "Appearance.h"
#include "SharedViews.h"
#include "SingleInstance.h"
#include "Symbols.h"
#include "TestHost.h"
#include "Theme.h"
#include "UpdateController.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

namespace {
// Shows the window, brings it forward and asks for focus; used for a second launch's request and
// for the update window.
void raise(QQuickWindow* window)
{
    window->show();
    window->raise();
    window->requestActivate();
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ondrel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Corvath"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvath Ondrel"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvath.ondrel"));
    // The build text is kept as an application property.
    app.setProperty("build", QStringLiteral(ONDREL_BUILD));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    // A second launch hands its request to the running one and ends here.
    std::unique_ptr<SingleInstance> instance;
    // Under the test host no instance check is made and instance stays null, so the raise
    // connection further down is skipped too.
    if (!TestHost::isActive()) {
        instance = std::make_unique<SingleInstance>();
        if (!instance->isPrimary()) {
            // The second process exits with status 0 whether or not the running one answered; only
            // the message on stderr differs.
            if (!instance->sendToPrimary("raise"))
                std::fprintf(stderr, "Ondrel is already running but does not answer.\n");
            return 0;
        }
    }

    // AppSettings takes the store as a shared pointer.
    auto defaults = std::make_shared<PreferencesStore>(PreferencesStore::defaultPath(),
                                                       PreferencesStore::argumentDomain(app.arguments()));
    AppSettings settings(defaults);
    std::unique_ptr<AppModel> model;
    // Only a UserError from building the root model is caught here: it ends the program with
    // status 1 and its description on stderr.
    try {
        model = std::make_unique<AppModel>(settings, AppModel::sharedKeyStore());
    } catch (const UserError& error) {
        std::fprintf(stderr, "Ondrel cannot start: %s\n", qPrintable(error.errorDescription()));
        return 1;
    }

    Appearance appearance;
    Theme theme(appearance);
    auto applyPalette = [&] {
        // A palette the desktop chose stays; ours follows a portal or forced appearance.
        if (appearance.source() != Appearance::Source::Palette)
            QGuiApplication::setPalette(theme.palette());
    };
    // Applied once at start, then again on each change of the theme's darkness.
    applyPalette();
    QObject::connect(&theme, &Theme::darkChanged, &app, applyPalette);

    // The file context menu acts through the root model; it outlives the engine.
    AppModelFileActions fileActions(*model);
    // Declared after fileActions and model, so it is destroyed before them.
    QQmlApplicationEngine engine;
    // The engine takes ownership of the image provider.
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    SharedViews::install(engine, &fileActions);
    engine.rootContext()->setContextProperty(QStringLiteral("App"), model.get());
    engine.rootContext()->setContextProperty(QStringLiteral("Theme"), &theme);
    engine.load(QUrl(QStringLiteral("qrc:/Ondrel/MainWindow.qml")));
    // No root object means the main window failed to load, and the program exits with status 1.
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    // Without a main window, or without a single-instance check, no raise connection is made.
    if (instance && window)
        QObject::connect(instance.get(), &SingleInstance::messageReceived, window, [window] { raise(window); });

    if (UpdateController* controller = model->updater().controller()) {
        QObject::connect(controller, &UpdateController::presentResult, &engine, [&engine] {
            // The static pointer keeps one update window across results; QPointer clears itself if
            // the window is destroyed, so the next result loads it again.
            static QPointer<QQuickWindow> updateWindow;
            if (!updateWindow) {
                engine.load(QUrl(QStringLiteral("qrc:/Ondrel/UpdateWindow.qml")));
                // The window just loaded is the last root object.
                updateWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().last());
            }
            if (updateWindow)
                raise(updateWindow);
        });
    }
    return app.exec();
}
