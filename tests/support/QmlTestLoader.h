#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class QQmlComponent;
class QQuickItem;
class QQuickWindow;

// Loads a QML file offscreen and collects every warning the engine or the
// running QML reports; a test asserts there were none.
class QmlTestLoader {
public:
    QmlTestLoader();
    ~QmlTestLoader();
    QQmlEngine& engine() { return engine_; }
    // Creates the root object of `url` with the given initial properties.
    // Returns null (and records the errors as warnings) when it fails.
    QObject* load(const QUrl& url, const QVariantMap& properties = {});
    // Creates the root item of `url` the size of `window`, in it, and shows
    // the window: views make their rows and take clicks only in a shown one.
    QQuickItem* loadInWindow(QQuickWindow& window, const QUrl& url, const QVariantMap& properties = {});
    // Lets bindings, timers and animations settle.
    void settle(int milliseconds = 50);
    QStringList warnings() const;

private:
    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
};

// The first item named `name` in the visual tree under `root`, itself included; null when none.
QQuickItem* findItem(QObject* root, const QString& name);

// Fails the running test when the loader saw any warning.
#define EXPECT_NO_QML_WARNINGS(loader) EXPECT_TRUE((loader).warnings().isEmpty()) << (loader).warnings().join('\n').toStdString()
