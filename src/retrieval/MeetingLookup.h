#pragma once

#include "Meeting.h"

#include <QString>

#include <optional>

// Reads one meeting by its id. The meetings' store, which sits above this
// folder, is the one that does; the library retriever cites meetings through
// this alone, so that it never reaches up to the store itself. Throws the
// store's SQLiteError.
class MeetingLookup {
public:
    // None when no meeting has this id.
    virtual std::optional<Meeting> meeting(const QString& id) const = 0;

protected:
    MeetingLookup() = default;
    MeetingLookup(const MeetingLookup&) = default;
    MeetingLookup& operator=(const MeetingLookup&) = default;
    ~MeetingLookup() = default;
};
