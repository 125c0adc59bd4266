#pragma once

#include "app/AppModel.h"
#include "search/ChipListModel.h"
#include "app/FolderChooser.h"
#include "views/QmlSingleton.h"

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// The root model as the shell's QML reads it: the singleton `App`, the one
// the application gave the engine, with the models it hands out described
// to QML (and to its tools), though QML makes none of them.
struct AppSingleton {
    Q_GADGET
    QML_FOREIGN(AppModel)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static AppModel* create(QQmlEngine* engine, QJSEngine*) { return QmlSingleton::take<AppModel>(engine); }
};

struct AppSettingsQmlType {
    Q_GADGET
    QML_FOREIGN(AppSettings)
    QML_ANONYMOUS
};
struct AppUpdaterQmlType {
    Q_GADGET
    QML_FOREIGN(AppUpdater)
    QML_ANONYMOUS
};
struct IndexingStatusQmlType {
    Q_GADGET
    QML_FOREIGN(IndexingStatus)
    QML_ANONYMOUS
};
struct LibraryModelQmlType {
    Q_GADGET
    QML_FOREIGN(LibraryModel)
    QML_ANONYMOUS
};
struct SearchModelQmlType {
    Q_GADGET
    QML_FOREIGN(SearchModel)
    QML_ANONYMOUS
};
struct ChipListModelQmlType {
    Q_GADGET
    QML_FOREIGN(ChipListModel)
    QML_ANONYMOUS
};
struct MeetingsModelQmlType {
    Q_GADGET
    QML_FOREIGN(MeetingsModel)
    QML_ANONYMOUS
};
struct MeetingSessionQmlType {
    Q_GADGET
    QML_FOREIGN(MeetingSession)
    QML_ANONYMOUS
};
struct MeetingRecorderQmlType {
    Q_GADGET
    QML_FOREIGN(MeetingRecorder)
    QML_ANONYMOUS
};
struct AskModelQmlType {
    Q_GADGET
    QML_FOREIGN(AskModel)
    QML_ANONYMOUS
};
struct DuplicatesModelQmlType {
    Q_GADGET
    QML_FOREIGN(DuplicatesModel)
    QML_ANONYMOUS
};
struct SidebarModelQmlType {
    Q_GADGET
    QML_FOREIGN(SidebarModel)
    QML_ANONYMOUS
};

// The several-folder chooser the folder lists of settings and onboarding open.
struct FolderChooserQmlType {
    Q_GADGET
    QML_FOREIGN(FolderChooser)
    QML_NAMED_ELEMENT(FolderChooser)
};
