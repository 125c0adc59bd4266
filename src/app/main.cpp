#include "index/SQLiteDatabase.h"
#include "platform/StandardLocations.h"

#include <QDir>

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
    std::shared_ptr<SQLiteDatabase> db;
    try {
        const QString folder = StandardLocations::dataHome() + QStringLiteral("/Ondrel");
        QDir().mkpath(folder);
        db = SQLiteDatabase::open(folder + QStringLiteral("/Library.sqlite"));
        db->migrate();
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
