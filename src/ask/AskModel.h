#pragma once

#include "AskAgent.h"
#include "AskEvent.h"
#include "AskLog.h"
#include "AskTurnList.h"
#include "platform/TaskChain.h"

#include "platform/BackgroundTask.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

// The state of the Ask chat: its turns, the composer's text and whether a
// question is being answered. Each question runs the agent in a task of
// its own that starts only once the task before it (a question's or a new
// chat's reset) has ended, so the agent serves one question at a time and a
// reset never overlaps a run; the events of the run are folded into the
// question's turn here, on the GUI thread. Main thread only.
class AskModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Ask.model")
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(int turnCount READ turnCount NOTIFY turnsChanged)
    Q_PROPERTY(AskTurnList* turns READ turnList CONSTANT)

public:
    using Turn = AskTurn;

    // No turns, empty input, not busy; starts nothing.
    explicit AskModel(std::unique_ptr<AskAgent> agent, QObject* parent = nullptr);
    // Cancels the running question and waits for its task to end.
    ~AskModel() override;

    AskAgent& agent() const { return *agent_; }
    const QString& input() const { return input_; }
    void setInput(const QString& input);
    bool isBusy() const { return isBusy_; }
    int turnCount() const { return turns_.count(); }
    const QList<AskTurn>& turns() const { return turns_.turns(); }
    AskTurnList* turnList() { return &turns_; }

    // Asks the composer's text.
    Q_INVOKABLE void send();
    // Asks `text` (a starter question), trimmed. Blank text, or any while a
    // question runs, is ignored; otherwise the composer is emptied.
    Q_INVOKABLE void send(const QString& text);
    // Cancels the running question; its turn ends with what it has so far.
    Q_INVOKABLE void stop();
    // Stops, empties the chat at once, and has the agent forget the
    // conversation once the stopped question's task has ended.
    Q_INVOKABLE void newChat();

    // While the library is being opened, a question asked waits for it (its
    // turn shows, busy) rather than have the library's tools read the empty
    // stand-in in its place. Ready by default.
    void setLibraryReady(bool ready);

    // Folds one event of a question into the turn `turnID`; an event for a
    // turn that is gone is dropped.
    void apply(const AskEvent& event, const QUuid& turnID);

    // Whether no task is running or waiting (for tests and benchmarks).
    bool isIdle() const { return chain_.isIdle(); }

signals:
    void inputChanged();
    void isBusyChanged();
    void turnsChanged();

private:
    void setBusy(bool busy);
    void ask(const QString& text);
    void run(const QString& question, const QUuid& turnID);

    std::unique_ptr<AskAgent> agent_;
    AskTurnList turns_;
    QString input_;
    bool isBusy_ = false;
    bool libraryReady_ = true;
    // The question that waits for the library, and its turn.
    std::optional<std::pair<QString, QUuid>> held_;
    TaskHandle task_;
    PostChannel posts_{this};
    // Last: it ends, waiting for the running task, before the agent goes.
    TaskChain chain_{askLog};
};
