#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class IndexStore;

// The duplicate groups and similar photos, their scan and the copies to keep.
class DuplicatesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString mode READ modeName NOTIFY modeChanged)

public:
    enum class Phase { Idle };
    enum class Mode { Identical, Similar };

    // No groups, idle, never scanned, identical mode; scans nothing until asked.
    explicit DuplicatesModel(IndexStore& store, QObject* parent = nullptr);

    Phase phase() const { return phase_; }
    QString phaseName() const { return QStringLiteral("idle"); }
    Mode mode() const { return mode_; }
    QString modeName() const;
    const std::optional<QDateTime>& lastScan() const { return lastScan_; }
    IndexStore& store() const { return store_; }

signals:
    void phaseChanged();
    void modeChanged();

private:
    IndexStore& store_;
    Phase phase_ = Phase::Idle;
    Mode mode_ = Mode::Identical;
    std::optional<QDateTime> lastScan_;
};
