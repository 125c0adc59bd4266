/*
 * A flat list model whose first rows are the final transcript lines and whose last rows are the
 * partial lines, so a row below segments_.size() reads segments_ and any other reads partials_.
 * reset replaces both lists. update appends rows when the incoming list extends the shown one and
 * otherwise resets the final lines alone. insert places one late line. setPartials changes partial
 * rows in place, removing or adding only at their tail. Each change sends the matching model
 * signals plus the count signals behind the QML properties.
 */
#include "TranscriptModel.h"

#include <algorithm>

TranscriptModel::TranscriptModel(QObject* parent) : QAbstractListModel(parent) {}

int TranscriptModel::rowCount(const QModelIndex& parent) const
{
    // A child index has no rows: the list is flat.
    return parent.isValid() ? 0 : int(segments_.size() + partials_.size());
}

QVariant TranscriptModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // The row is checked against the total before it is split. With 3 final and 2 partial lines,
    // row 4 is partials_[1].
    if (!index.isValid() || row < 0 || row >= rowCount())
        return {};
    const bool partial = row >= segments_.size();
    const Speaker speaker = partial ? partials_.at(row - segments_.size()).speaker : segments_.at(row).speaker;
    switch (role) {
    case SpeakerRole:
        return Speakers::toString(speaker);
    case SpeakerLabelRole:
        return Speakers::label(speaker);
    case TimeRole:
        // Partial lines have no time yet and show an empty one.
        return partial ? QString() : TranscriptSegment::timestampLabel(segments_.at(row).start);
    case TextRole:
    case Qt::DisplayRole:
        return partial ? partials_.at(row - segments_.size()).text : segments_.at(row).text;
    case VolatileRole:
        return partial;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return {{SpeakerRole, "speaker"},
            {SpeakerLabelRole, "speakerLabel"},
            {TimeRole, "time"},
            {TextRole, "text"},
            {VolatileRole, "isVolatile"}};
}

void TranscriptModel::reset(const QList<TranscriptSegment>& segments)
{
    beginResetModel();
    segments_ = segments;
    // The partial lines belonged to the transcript shown before, so they go too, and both count
    // signals follow.
    partials_.clear();
    endResetModel();
    emit segmentCountChanged();
    emit partialsChanged();
}

void TranscriptModel::update(const QList<TranscriptSegment>& segments)
{
    const qsizetype shown = segments_.size();
    // A transcript only grows at its end while it is shown; its first and
    // last shown lines are enough to tell, and keep each line's cost flat.
    const bool grown = segments.size() > shown &&
                       (shown == 0 || (segments.first().id == segments_.first().id &&
                                       segments.at(shown - 1).id == segments_.at(shown - 1).id &&
                                       segments.at(shown - 1).text == segments_.at(shown - 1).text));
    if (!grown) {
        // Only when the list has not grown at its end is it compared whole; an equal list sends
        // nothing. partials_ is not touched, so partial rows survive this reset.
        if (segments != segments_) {
            beginResetModel();
            segments_ = segments;
            endResetModel();
            emit segmentCountChanged();
        }
        return;
    }
    // New final lines go in before the partial rows.
    // Only the new lines are copied: holding the caller's list itself would
    // make each line it adds copy the whole transcript.
    beginInsertRows({}, int(shown), int(segments.size() - 1));
    segments_.append(segments.sliced(shown));
    endInsertRows();
    emit segmentCountChanged();
}

void TranscriptModel::insert(int row, const TranscriptSegment& segment)
{
    // A row below zero goes first and one past the end goes last, so a final line never lands
    // among the partial rows.
    row = std::clamp(row, 0, int(segments_.size()));
    beginInsertRows({}, row, row);
    segments_.insert(row, segment);
    endInsertRows();
    emit segmentCountChanged();
}

void TranscriptModel::setPartials(const QList<MeetingTexts::PartialLine>& partials)
{
    if (partials == partials_)
        return;
    const int first = int(segments_.size());
    // With 3 final lines, going from 2 partials to 1 removes row 4 and may change row 3; going
    // from 1 to 2 may change row 3 and inserts row 4.
    const int kept = int(std::min(partials.size(), partials_.size()));
    if (partials_.size() > partials.size()) {
        beginRemoveRows({}, first + kept, first + int(partials_.size()) - 1);
        partials_.resize(kept);
        endRemoveRows();
    }
    for (int i = 0; i < kept; ++i) {
        if (partials_[i] == partials[i])
            continue;
        partials_[i] = partials[i];
        emit dataChanged(index(first + i), index(first + i));
    }
    if (partials.size() > partials_.size()) {
        beginInsertRows({}, first + int(partials_.size()), first + int(partials.size()) - 1);
        // The kept rows already match, so assigning the whole list only adds the new tail.
        partials_ = partials;
        endInsertRows();
    }
    emit partialsChanged();
}
