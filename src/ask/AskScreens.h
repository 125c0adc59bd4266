#pragma once

#include "AskModel.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <functional>

class QJSEngine;
class QQmlEngine;
struct Citation;

// What the Ask screen (the QML module Ondrel.Ask) reads from the
// application, as the singleton `Ask`: the chat's model, whether a Claude
// key is present, the answers as rich text, and what a click on a source
// does. The root model makes it and keeps it.
class AskScreens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Ask)
    QML_SINGLETON
    Q_PROPERTY(AskModel* model READ model CONSTANT)
    Q_PROPERTY(bool hasAPIKey READ hasAPIKey NOTIFY hasAPIKeyChanged)
    // A request that the composer take the keys (a click on Ask in the
    // sidebar): the screen answers it and sets it back to false.
    Q_PROPERTY(bool focusComposer READ focusComposer WRITE setFocusComposer NOTIFY focusComposerChanged)

public:
    // The parts of the application the screen reaches.
    struct Host {
        AskModel& model;
        std::function<bool()> hasAPIKey;
        // Opens what a source names: the file in the inspector and Quick Look, or the meeting.
        std::function<void(const Citation&)> open;
        // Hands an http, https or mailto address to the desktop.
        std::function<void(const QUrl&)> openExternally;
    };

    explicit AskScreens(Host host, QObject* parent = nullptr);
    ~AskScreens() override;

    static AskScreens* create(QQmlEngine* engine, QJSEngine*);

    AskModel* model() const { return &host_.model; }
    bool hasAPIKey() const { return host_.hasAPIKey(); }
    bool focusComposer() const { return focusComposer_; }
    void setFocusComposer(bool value);

    // The answer as rich text: its citation numbers in `citationColor`,
    // `pixelSize` high before they are raised, other links in `linkColor`.
    Q_INVOKABLE QString renderAnswer(const QString& answer, const QColor& citationColor, const QColor& linkColor,
                                     int pixelSize) const;
    // A link clicked in the answer of the turn at `row`: a citation link that
    // names one of that turn's sources opens the source; an http, https or
    // mailto address goes to the desktop; anything else does nothing. Returns
    // whether the link was acted on.
    Q_INVOKABLE bool openLink(int row, const QString& link);
    // A chip: opens source `number` of the turn at `row`, when it has one.
    Q_INVOKABLE bool openCitation(int row, int number);

    // The root model tells of a change of key.
    void notifyAPIKey() { emit hasAPIKeyChanged(); }

signals:
    void hasAPIKeyChanged();
    void focusComposerChanged();

private:
    Host host_;
    bool focusComposer_ = false;
};
