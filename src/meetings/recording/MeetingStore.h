#pragma once

#include "Meeting.h"

#include <QList>

class IndexStore;

// All statements on the meeting tables, run on the library store's
// connection: each statement takes the connection's lock itself, and a group
// of them that must be one unit runs in its `transaction`. Creating it runs nothing.
class MeetingStore {
public:
    explicit MeetingStore(IndexStore& store) : store_(store) {}

    IndexStore& store() const { return store_; }

    // The newest `limit` meetings, newest first. Throws the database's error.
    QList<Meeting> listMeetings(int64_t limit) const;

private:
    IndexStore& store_;
};
