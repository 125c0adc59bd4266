#include "MeetingStore.h"

#include "index/IndexStore.h"

QList<Meeting> MeetingStore::listMeetings(int64_t limit) const
{
    const QList<SQLRow> rows = store_.db().query(
        QStringLiteral("SELECT * FROM meetings ORDER BY started DESC LIMIT ?"), {SQLValue::integer(limit)});
    QList<Meeting> meetings;
    meetings.reserve(rows.size());
    for (const SQLRow& row : rows)
        meetings.append(Meeting::fromRow(row));
    return meetings;
}
