#pragma once

#include <QMetaObject>
#include <QObject>

class QQmlEngine;

// The objects QML reads as singletons of our modules (the theme, the shared
// views, the root model, ...) belong to whoever prepares an engine, not to
// the engine or the process. That code gives each to the engine before
// anything loads; the singleton's `create`, which QML calls once per engine,
// takes it back from the engine it is asked for. Every engine, a test's
// too, so has its own, and nothing is kept process-wide.
namespace QmlSingleton {
void provideObject(QQmlEngine& engine, const QMetaObject& type, QObject* object);
// The object given for `type`, left to its owner; null, with a warning, when none was.
QObject* providedObject(QQmlEngine* engine, const QMetaObject& type);

template <class T> void provide(QQmlEngine& engine, T& object)
{
    provideObject(engine, T::staticMetaObject, &object);
}
template <class T> T* take(QQmlEngine* engine)
{
    return static_cast<T*>(providedObject(engine, T::staticMetaObject));
}
} // namespace QmlSingleton
