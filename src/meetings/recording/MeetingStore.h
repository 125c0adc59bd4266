#pragma once

#include "Meeting.h"

#include <QList>

class IndexStore;

// All statements on the meeting tables, run on the library store's
// connection under its lock. Creating it runs nothing.
class MeetingStore {
public:
    explicit MeetingStore(IndexStore& store) : store_(store) {}

    IndexStore& store() const { return store_; }

    // The newest `limit` meetings, newest first. Throws the database's error.
    QList<Meeting> listMeetings(int64_t limit) const;

private:
    IndexStore& store_;
};
