#include "ChildEnvironment.h"

extern char** environ;

namespace {
constexpr std::string_view kNames[] = {
    "PATH", "HOME", "LANG", "LANGUAGE", "TZ", "TMPDIR", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
    "XDG_CONFIG_DIRS", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
    // Fonts for PDF pages, Qt's image readers, the recogniser's data and threads.
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "QT_PLUGIN_PATH", "TESSDATA_PREFIX", "OMP_THREAD_LIMIT",
    // A sanitized build's children read the same settings as the tests that start them.
    "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};

// A search path for a process started with none: execvp's own default,
// without the current folder.
constexpr char kDefaultPath[] = "PATH=/usr/local/bin:/usr/bin:/bin";

std::string_view nameOf(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}
} // namespace

bool ChildEnvironment::passesOn(std::string_view name)
{
    if (name.starts_with("LC_"))
        return true;
    for (std::string_view kept : kNames) {
        if (name == kept)
            return true;
    }
    return false;
}

ChildEnvironment::ChildEnvironment(const QStringList& additions)
{
    std::vector<std::string> added;
    for (const QString& addition : additions) {
        if (addition.contains(QLatin1Char('=')))
            added.push_back(addition.toStdString());
    }
    auto replaced = [&](std::string_view name) {
        for (const std::string& entry : added) {
            if (nameOf(entry) == name)
                return true;
        }
        return false;
    };
    bool hasPath = false;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = nameOf(text);
        if (name.size() == text.size() || !passesOn(name) || replaced(name))
            continue;
        hasPath = hasPath || name == "PATH";
        entries_.emplace_back(text);
    }
    for (std::string& entry : added) {
        hasPath = hasPath || nameOf(entry) == "PATH";
        entries_.push_back(std::move(entry));
    }
    if (!hasPath)
        entries_.emplace_back(kDefaultPath);
    pointers_.reserve(entries_.size() + 1);
    for (std::string& entry : entries_)
        pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}
