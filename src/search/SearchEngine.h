#pragma once

class IndexStore;

// Runs parsed search requests against the library index; shared by the
// Search screen and the Ask assistant. Holds only the store.
class SearchEngine {
public:
    explicit SearchEngine(IndexStore& store) : store_(store) {}

    IndexStore& store() const { return store_; }

private:
    IndexStore& store_;
};
