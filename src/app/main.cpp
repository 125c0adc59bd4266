#include "index/IndexStore.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>

#include <memory>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ondrel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Corvath"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvath Ondrel"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    QString databaseError;
    std::unique_ptr<IndexStore> store;
    try {
        store = std::make_unique<IndexStore>(IndexStore::defaultPath());
    } catch (const UserError& error) {
        databaseError = error.errorDescription();
    }

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("databaseError"), databaseError);
    engine.load(QUrl(QStringLiteral("qrc:/Ondrel/MainWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
