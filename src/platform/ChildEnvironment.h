#pragma once

#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// The environment of every program we start. Helpers parse hostile files, so
// they get what they need to run and nothing else: the locale, the search
// path, the home and XDG folders, the temporary folder, the time zone, what
// fonts, Qt's plug-ins and the text recogniser look up, and the sanitizers'
// settings of a test build. Anything the app holds in its own environment (an
// API key, a session's addresses) stays with the app.
class ChildEnvironment {
public:
    // Ours, reduced to the names passed on, with `additions` ("NAME=value")
    // added or put in place of an entry of the same name.
    explicit ChildEnvironment(const QStringList& additions = {});
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    // Whether a variable of this name is handed to children.
    static bool passesOn(std::string_view name);

    const std::vector<std::string>& entries() const { return entries_; }
    // The entries as posix_spawn and exec take them, ending with a null;
    // valid while this object lives.
    char* const* envp() const { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};
