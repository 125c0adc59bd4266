/*
 * Keeps the listed meetings and, in a parallel list, one day title per row, and serves both to
 * views through roles. setMeetings chooses between a full reset and row-by-row updates.
 * refreshDays reruns setMeetings on the current rows only once the date stored by the last call is
 * no longer today, so a timer can call it often at little cost.
 */
#include "MeetingListModel.h"

#include "MeetingTexts.h"

MeetingListModel::MeetingListModel(QObject* parent) : QAbstractListModel(parent) {}

int MeetingListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has rows, so any valid parent gets 0.
    return parent.isValid() ? 0 : int(meetings_.size());
}

int MeetingListModel::rowOf(const QString& meetingID) const
{
    // A linear scan; if two rows share an id, the first one wins.
    for (qsizetype row = 0; row < meetings_.size(); ++row)
        if (meetings_.at(row).id == meetingID)
            return int(row);
    return -1;
}

QString MeetingListModel::idAt(int row) const
{
    return row >= 0 && row < meetings_.size() ? meetings_.at(row).id : QString();
}

QVariant MeetingListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= meetings_.size())
        return {};
    const Meeting& meeting = meetings_.at(index.row());
    switch (role) {
    case MeetingIDRole:
        return meeting.id;
    case TitleRole:
    // Both roles give the same list title, so a plain view's display text matches the title role.
    case Qt::DisplayRole:
        return MeetingTexts::listTitle(meeting);
    case StartTimeRole:
        return MeetingTexts::startTime(meeting);
    case DurationRole:
        return MeetingTexts::durationSuffix(meeting);
    case HasNotesRole:
        return meeting.enhanced.has_value();
    case DayRole:
        // days_ holds one title per row; value() gives an empty string for a row it lacks.
        return days_.value(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> MeetingListModel::roleNames() const
{
    return {{MeetingIDRole, "meetingID"}, {TitleRole, "title"},     {StartTimeRole, "startTime"},
            {DurationRole, "duration"},   {HasNotesRole, "hasNotes"}, {DayRole, "day"}};
}

QStringList MeetingListModel::daysOf(const QList<Meeting>& meetings) const
{
    QStringList days;
    days.reserve(meetings.size());
    // Each group adds its title once for every meeting in it, so groups of 2 and 1 give [A, A, B],
    // which pair with the rows by position.
    for (const MeetingTexts::DayGroup& group : MeetingTexts::dayGroups(meetings))
        for (qsizetype i = 0; i < group.meetings.size(); ++i)
            days.append(group.title);
    return days;
}

void MeetingListModel::setMeetings(const QList<Meeting>& meetings)
{
    const QStringList days = daysOf(meetings);
    // This is stamped on every call, so refreshDays skips its work until the date moves on.
    daysWorkedOutOn_ = QDate::currentDate();
    const bool sameRows = meetings.size() == meetings_.size() &&
                          std::equal(meetings.cbegin(), meetings.cend(), meetings_.cbegin(),
                                     [](const Meeting& a, const Meeting& b) { return a.id == b.id; });
    // A count change, a different id order or any changed day title resets the whole model; for
    // example, a new meeting on top shifts every id and forces a reset.
    if (!sameRows || days != days_) {
        beginResetModel();
        meetings_ = meetings;
        days_ = days;
        endResetModel();
        emit countChanged();
        return;
    }
    // A renamed or finished meeting redraws its own row only.
    for (qsizetype row = 0; row < meetings.size(); ++row) {
        // Ids and titles are the same here, so only rows whose meeting compares unequal are copied
        // in and redrawn.
        if (meetings_[row] == meetings[row])
            continue;
        meetings_[row] = meetings[row];
        emit dataChanged(index(int(row)), index(int(row)));
    }
}

void MeetingListModel::refreshDays()
{
    if (daysWorkedOutOn_ == QDate::currentDate())
        return;
    setMeetings(meetings_);
}
