/*
 * Loads QML components for tests and gathers the warnings they raise. The first live loader
 * installs the message handler and the last one restores it, counted in gActive, so loaders that
 * overlap share one list; engine warnings and creation errors go into the same list.
 */
#include "support/QmlTestLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

namespace {
QMutex gMutex;
QStringList gWarnings;
QtMessageHandler gPrevious = nullptr;
int gActive = 0;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker locker(&gMutex);
        gWarnings.append(message);
    }
    // Every message, whether it was kept or not, is still handed to the previous handler.
    if (gPrevious)
        gPrevious(type, context, message);
}
} // namespace

QmlTestLoader::QmlTestLoader()
{
    QMutexLocker locker(&gMutex);
    if (gActive++ == 0) {
        gWarnings.clear();
        gPrevious = qInstallMessageHandler(collect);
    }
    QObject::connect(&engine_, &QQmlEngine::warnings, [](const QList<QQmlError>& errors) {
        QMutexLocker locker(&gMutex);
        for (const auto& error : errors)
            gWarnings.append(error.toString());
    });
}

QmlTestLoader::~QmlTestLoader()
{
    // Runs before engine_ is destroyed along with the other members, so the root object goes while
    // its engine still exists.
    root_.reset();
    QMutexLocker locker(&gMutex);
    if (--gActive == 0)
        qInstallMessageHandler(gPrevious);
}

QObject* QmlTestLoader::load(const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent component(&engine_, url);
    // Qt 6.4 crashes creating a component that failed to compile.
    QObject* object = component.isError() ? nullptr : component.createWithInitialProperties(properties);
    // A failed load returns null, leaves the previous root in place, and adds its errors to the
    // warnings.
    if (!object) {
        QMutexLocker locker(&gMutex);
        for (const auto& error : component.errors())
            gWarnings.append(error.toString());
        return nullptr;
    }
    root_.reset(object);
    settle();
    return object;
}

QQuickItem* QmlTestLoader::loadInWindow(QQuickWindow& window, const QUrl& url, const QVariantMap& properties)
{
    // Passing the window's size as initial properties sizes the root item when it is created.
    QVariantMap sized = properties;
    sized.insert(QStringLiteral("width"), window.width());
    sized.insert(QStringLiteral("height"), window.height());
    auto* item = qobject_cast<QQuickItem*>(load(url, sized));
    if (!item)
        return nullptr;
    item->setParentItem(window.contentItem());
    window.show();
    settle();
    return item;
}

void QmlTestLoader::settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Always takes the full time, handling events in slices of up to 10 ms with 2 ms pauses.
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

QStringList QmlTestLoader::warnings() const
{
    QMutexLocker locker(&gMutex);
    return gWarnings;
}

QQuickItem* findItem(QObject* root, const QString& name)
{
    // Searches depth-first with each parent before its children, and the first match wins; a root
    // that is not a QQuickItem yields null without any search.
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}
