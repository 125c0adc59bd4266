#include "MeetingStore.h"

#include "index/IndexStore.h"

QList<Meeting> MeetingStore::listMeetings(int64_t limit) const
{
    QList<SQLRow> rows;
    {
        std::lock_guard guard(store_.db().lock);
        rows = store_.db().query(QStringLiteral("SELECT * FROM meetings ORDER BY started DESC LIMIT ?"),
                                 {SQLValue::integer(limit)});
    }
    QList<Meeting> meetings;
    meetings.reserve(rows.size());
    for (const SQLRow& row : rows)
        meetings.append(Meeting::fromRow(row));
    return meetings;
}
