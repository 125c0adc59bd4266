#pragma once

#include "retrieval/Meeting.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The rows of the meeting list, newest first, each with the title of its day
// group as its section: neighbouring rows of one day title share a heading.
// The day titles are worked out again when the list changes and when the
// date does ("Today" becomes "Yesterday" at midnight).
class MeetingListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MeetingIDRole = Qt::UserRole + 1,
        TitleRole,
        StartTimeRole,
        DurationRole,
        HasNotesRole,
        DayRole,
    };

    explicit MeetingListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(meetings_.size()); }
    // The row of the meeting with this id; -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString& meetingID) const;
    // The id of the meeting in `row`; empty outside the list.
    Q_INVOKABLE QString idAt(int row) const;

    // The meetings as the model lists them; rows whose meeting is unchanged
    // are kept when only some changed.
    void setMeetings(const QList<Meeting>& meetings);
    // Works the day titles out again when the date has changed since.
    void refreshDays();
    const QList<Meeting>& meetings() const { return meetings_; }
    const QStringList& dayTitles() const { return days_; }

signals:
    void countChanged();

private:
    QStringList daysOf(const QList<Meeting>& meetings) const;

    QList<Meeting> meetings_;
    QStringList days_;
    QDate daysWorkedOutOn_;
};
