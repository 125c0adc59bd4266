#pragma once

#include "AskAgent.h"

#include <QObject>
#include <QString>

#include <memory>

// The Ask chat: the turns so far, the input and whether a question runs.
class AskModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(int turnCount READ turnCount NOTIFY turnsChanged)

public:
    // No turns, empty input, not busy; starts nothing.
    explicit AskModel(std::unique_ptr<AskAgent> agent, QObject* parent = nullptr);
    ~AskModel() override;

    AskAgent& agent() const { return *agent_; }
    const QString& input() const { return input_; }
    void setInput(const QString& input);
    bool isBusy() const { return isBusy_; }
    int turnCount() const { return 0; }

signals:
    void inputChanged();
    void isBusyChanged();
    void turnsChanged();

private:
    std::unique_ptr<AskAgent> agent_;
    QString input_;
    bool isBusy_ = false;
};
