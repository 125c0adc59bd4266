#pragma once

#include <QString>

#include <functional>

class CleanUpModel;
class DuplicatesModel;
class FileActions;
class IndexStore;
class IndexingStatus;

// The parts of the root model the Clean Up and Duplicates screens reach.
struct TidyHost {
    IndexStore& store;
    IndexingStatus& indexing;
    CleanUpModel& cleanUp;
    DuplicatesModel& duplicates;
    // The root model's file actions: Quick Look and the Trash among them.
    FileActions& actions;
    // The toast at the bottom of the main window: its text, and showing one.
    std::function<QString()> toast;
    std::function<void(const QString&)> setToast;
};
