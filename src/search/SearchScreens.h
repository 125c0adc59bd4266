#pragma once

#include "SearchModel.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppSettings;
class QJSEngine;
class QQmlEngine;

// What the Search screen (the QML module Ondrel.Search) reads from the
// application, as the singleton `Search`: the search model, whether Claude
// may read requests (the setting and a key), the request to focus the field,
// and what choosing and previewing a result does. The root model makes it
// and keeps it; it owns no model.
class SearchScreens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Search)
    QML_SINGLETON
    Q_PROPERTY(SearchModel* model READ model CONSTANT)
    Q_PROPERTY(bool aiSearchEnabled READ aiSearchEnabled NOTIFY aiSearchEnabledChanged)
    Q_PROPERTY(bool hasAPIKey READ hasAPIKey NOTIFY hasAPIKeyChanged)
    Q_PROPERTY(bool focusSearchField READ focusSearchField WRITE setFocusSearchField NOTIFY focusSearchFieldChanged)

public:
    // The parts of the application the screen reaches.
    struct Host {
        SearchModel& model;
        AppSettings& settings;
        std::function<bool()> hasAPIKey;
        std::function<bool()> focusSearchField;
        std::function<void(bool)> setFocusSearchField;
        // A result's file (a FileItem) in the inspector; Quick Look on it,
        // paging through `files` (FileItem values).
        std::function<void(const QVariant& file)> inspect;
        std::function<void(const QVariant& file, const QVariantList& files)> preview;
        // Shows the Search screen.
        std::function<void()> show;
    };

    explicit SearchScreens(Host host, QObject* parent = nullptr);
    ~SearchScreens() override;

    static SearchScreens* create(QQmlEngine* engine, QJSEngine*);

    SearchModel* model() const { return &host_.model; }
    bool aiSearchEnabled() const;
    bool hasAPIKey() const { return host_.hasAPIKey(); }
    bool focusSearchField() const { return host_.focusSearchField(); }
    void setFocusSearchField(bool value) { host_.setFocusSearchField(value); }

    Q_INVOKABLE void inspectItem(const QVariant& file) { host_.inspect(file); }
    Q_INVOKABLE void previewItem(const QVariant& file, const QVariantList& files) { host_.preview(file, files); }
    // An example request: it becomes the request, on the Search screen, and is answered at once.
    Q_INVOKABLE void runExample(const QString& text);

    // The root model tells of changes in the state it holds.
    void notifyAPIKey() { emit hasAPIKeyChanged(); }
    void notifyFocusSearchField() { emit focusSearchFieldChanged(); }

signals:
    void aiSearchEnabledChanged();
    void hasAPIKeyChanged();
    void focusSearchFieldChanged();
    // Quick Look paged from one file to another: the selected result moves along.
    void previewPaged(const QString& fromPath, const QString& toPath);

private:
    Host host_;
};
