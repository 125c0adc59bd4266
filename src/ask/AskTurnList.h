#pragma once

#include "retrieval/Citation.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqml.h>

#include <functional>
#include <optional>

// One question of the Ask chat with what came back for it.
struct AskTurn {
    QUuid id = QUuid::createUuid();
    // Trimmed.
    QString question;
    // The final answer; empty until the turn ends.
    QString answer;
    // The answer text streaming in; emptied by a progress note and by the answer.
    QString draft;
    // The progress notes, in arrival order.
    QStringList steps;
    // Every source newly numbered while this turn ran, by its number.
    QMap<int, Citation> citations;
    std::optional<QString> error;
    bool done = false;

    // What the answer area shows: the answer once done, else the draft.
    const QString& shownText() const { return done ? answer : draft; }
    // The sources the answer cites that this turn numbered, in the order
    // they are first cited, each once.
    QList<std::pair<int, Citation>> citedSources() const;

    bool operator==(const AskTurn& other) const = default;
};

// The turns of the Ask chat, oldest first, as the screen lists them. Only the
// Ask model changes it.
class AskTurnList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Ask.model.turns")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TurnIDRole = Qt::UserRole + 1,
        QuestionRole,
        AnswerRole,
        DraftRole,
        ShownTextRole,
        StepsRole,
        ErrorRole,
        DoneRole,
        // The chips under a done answer: maps of number, kind, ownerID, title, detail and excerpt.
        ChipsRole,
    };

    explicit AskTurnList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(turns_.size()); }
    const QList<AskTurn>& turns() const { return turns_; }
    // The row of the turn with `id`; -1 when it is gone.
    int rowOf(const QUuid& id) const;

    void append(AskTurn turn);
    void clear();
    // Changes the turn at `row` and tells the views.
    void update(int row, const std::function<void(AskTurn&)>& change);

    // A citation as QML reads it.
    static QVariantMap citationMap(const Citation& citation);

signals:
    void countChanged();

private:
    QList<AskTurn> turns_;
};
