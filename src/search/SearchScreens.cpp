/*
 * Hands QML a singleton that forwards to the application parts in Host and relays the AI-search
 * setting's change signal.
 */
#include "SearchScreens.h"

#include "settings/AppSettings.h"
#include "views/QmlSingleton.h"

#include <QQmlEngine>

SearchScreens::SearchScreens(Host host, QObject* parent) : QObject(parent), host_(std::move(host))
{
    connect(&host_.settings, &AppSettings::aiSearchEnabledChanged, this, &SearchScreens::aiSearchEnabledChanged);
}

SearchScreens::~SearchScreens() = default;

SearchScreens* SearchScreens::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<SearchScreens>(engine);
}

bool SearchScreens::aiSearchEnabled() const
{
    return host_.settings.aiSearchEnabled();
}

void SearchScreens::runExample(const QString& text)
{
    host_.model.setText(text);
    // show may be empty; the text is set before submit so that submit answers it.
    if (host_.show)
        host_.show();
    host_.model.submit();
}
