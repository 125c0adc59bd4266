/*
 * Hands the Clean Up and Duplicates screens their models: one duplicates model for the object's
 * lifetime, and a fresh clean-up model, owned by QML, each call.
 */
#include "TidyScreens.h"

#include "views/QmlSingleton.h"

#include <QQmlEngine>

// host_ is declared before duplicates_, so duplicates_ gets the stored copy rather than the
// caller's argument.
TidyScreens::TidyScreens(const TidyHost& host, QObject* parent)
    : QObject(parent), host_(host), duplicates_(host_)
{
}

TidyScreens::~TidyScreens() = default;

TidyScreens* TidyScreens::create(QQmlEngine* engine, QJSEngine*) { return QmlSingleton::take<TidyScreens>(engine); }

CleanUpScreenModel* TidyScreens::cleanUp()
{
    auto* model = new CleanUpScreenModel(host_);
    // QML's garbage collector deletes the model once the screen drops it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    model->refresh();
    return model;
}
