#pragma once

#include <QString>

// Parts of ours that bring large libraries with them (FFmpeg and libheif,
// pocketsphinx, libcurl, libsecret, libpulse, libcrypto) are shared modules,
// loaded when first needed: linked into the program, they and the libraries
// behind them would be loaded and relocated at every start of the window,
// which draws none of them.
namespace ModuleLoader {

// The entry point `symbol` of the module file `name`, found the way a helper
// program is (HelperProgram::locate: `environmentVariable`, beside the
// program, else `builtAt`), loaded once and kept until the process ends.
// Null when it cannot be loaded, which the platform log says. Any thread;
// callers keep what it gives.
void* entry(const char* environmentVariable, const QString& name, const QString& builtAt, const char* symbol);

// The table of calls a module hands out through its entry point `symbol`,
// which takes nothing and returns it; null when the module cannot be loaded.
template <typename Calls>
const Calls* calls(const char* environmentVariable, const QString& name, const QString& builtAt,
                   const char* symbol)
{
    using Entry = const Calls* (*)();
    auto start = reinterpret_cast<Entry>(entry(environmentVariable, name, builtAt, symbol));
    return start ? start() : nullptr;
}

} // namespace ModuleLoader
