#pragma once

class IndexStore;
class MeetingStore;

// Finds indexed passages for a plain-language question; used by live answers
// and by the Ask assistant.
struct LibraryRetriever {
    IndexStore& store;
    MeetingStore& meetings;
};
