/*
 * Stores a singleton object as a dynamic property of its QML engine, named after its type's class
 * name, and reads it back from that engine. Ownership is set to C++ before storing.
 */
#include "QmlSingleton.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QVariant>

namespace {
QByteArray propertyName(const QMetaObject& type)
{
    return QByteArrayLiteral("ondrelSingleton.") + type.className();
}
} // namespace

void QmlSingleton::provideObject(QQmlEngine& engine, const QMetaObject& type, QObject* object)
{
    // QML must never delete what it did not make.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    engine.setProperty(propertyName(type).constData(), QVariant::fromValue(object));
}

QObject* QmlSingleton::providedObject(QQmlEngine* engine, const QMetaObject& type)
{
    // A null engine, or a type that was never provided, gives null and a warning.
    QObject* object = engine ? engine->property(propertyName(type).constData()).value<QObject*>() : nullptr;
    if (!object)
        qWarning("No %s was given to this QML engine", type.className());
    return object;
}
