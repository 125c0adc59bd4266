#pragma once

#include "CleanUpScreenModel.h"
#include "DuplicatesScreenModel.h"
#include "TidyHost.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What the Clean Up and Duplicates screens (the QML module Ondrel.Tidy) read
// from the application, as the singleton `Tidy`: the duplicates screen's
// model, and a new clean-up model for each time the Clean Up screen is
// shown. The root model makes it and keeps it; it owns no store.
class TidyScreens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Tidy)
    QML_SINGLETON
    Q_PROPERTY(DuplicatesScreenModel* duplicates READ duplicates CONSTANT)

public:
    explicit TidyScreens(const TidyHost& host, QObject* parent = nullptr);
    ~TidyScreens() override;

    static TidyScreens* create(QQmlEngine* engine, QJSEngine*);

    DuplicatesScreenModel* duplicates() { return &duplicates_; }
    // The state of one showing of the Clean Up screen, owned by QML; it asks
    // for fresh suggestions as it is made.
    Q_INVOKABLE CleanUpScreenModel* cleanUp();

private:
    TidyHost host_;
    DuplicatesScreenModel duplicates_;
};
