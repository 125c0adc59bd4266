/*
 * Holds the chat's turns as a list model for QML and works out which sources a finished answer
 * shows as chips. The Ask model adds turns with append, empties them with clear and changes one
 * with update, and each wraps its change in the signals that views need. data reads a turn's
 * fields by role and builds the chips from citedSources only once the turn is done.
 */
#include "AskTurnList.h"

#include "AnswerMarkdown.h"

QList<std::pair<int, Citation>> AskTurn::citedSources() const
{
    QList<std::pair<int, Citation>> sources;
    // The numbers come in the order citedNumbers gives them. A number this turn never numbered is
    // skipped rather than shown as an empty chip: an answer citing 4 while citations holds 1 to 3
    // gives three chips at most.
    for (int number : AnswerMarkdown::citedNumbers(answer)) {
        if (auto entry = citations.constFind(number); entry != citations.constEnd())
            sources.append({number, *entry});
    }
    return sources;
}

AskTurnList::AskTurnList(QObject* parent) : QAbstractListModel(parent) {}

int AskTurnList::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : int(turns_.size());
}

QVariantMap AskTurnList::citationMap(const Citation& citation)
{
    return {{QStringLiteral("kind"), CitationKinds::toString(citation.kind)},
            {QStringLiteral("ownerID"), citation.ownerID},
            {QStringLiteral("title"), citation.title},
            {QStringLiteral("detail"), citation.detail},
            {QStringLiteral("excerpt"), citation.excerpt}};
}

QVariant AskTurnList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= turns_.size())
        return {};
    const AskTurn& turn = turns_.at(index.row());
    switch (role) {
    case TurnIDRole:
        return turn.id.toString(QUuid::WithoutBraces);
    case QuestionRole:
        return turn.question;
    case AnswerRole:
        return turn.answer;
    case DraftRole:
        return turn.draft;
    case ShownTextRole:
        return turn.shownText();
    case StepsRole:
        return turn.steps;
    case ErrorRole:
        return turn.error.value_or(QString());
    case DoneRole:
        return turn.done;
    case ChipsRole: {
        QVariantList chips;
        // A turn still running has no chips, even when its draft already cites sources.
        if (!turn.done)
            return chips;
        for (const auto& [number, citation] : turn.citedSources()) {
            QVariantMap chip = citationMap(citation);
            chip.insert(QStringLiteral("number"), number);
            chips.append(chip);
        }
        return chips;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> AskTurnList::roleNames() const
{
    return {{TurnIDRole, "turnID"}, {QuestionRole, "question"}, {AnswerRole, "answer"},
            {DraftRole, "draft"},   {ShownTextRole, "shownText"}, {StepsRole, "steps"},
            {ErrorRole, "error"},   {DoneRole, "done"},           {ChipsRole, "chips"}};
}

int AskTurnList::rowOf(const QUuid& id) const
{
    for (qsizetype row = 0; row < turns_.size(); ++row) {
        if (turns_[row].id == id)
            return int(row);
    }
    return -1;
}

void AskTurnList::append(AskTurn turn)
{
    const int row = int(turns_.size());
    beginInsertRows(QModelIndex(), row, row);
    turns_.append(std::move(turn));
    endInsertRows();
    emit countChanged();
}

void AskTurnList::clear()
{
    // An empty list resets nothing and sends no countChanged.
    if (turns_.isEmpty())
        return;
    beginResetModel();
    turns_.clear();
    endResetModel();
    emit countChanged();
}

void AskTurnList::update(int row, const std::function<void(AskTurn&)>& change)
{
    if (row < 0 || row >= turns_.size())
        return;
    AskTurn& turn = turns_[row];
    // The copy lets a change that leaves every field equal send no dataChanged, so the views
    // redraw nothing.
    const AskTurn before = turn;
    change(turn);
    if (turn == before)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}
