#include "ModuleLoader.h"

#include "HelperProgram.h"
#include "PlatformLog.h"

#include <QFile>

#include <dlfcn.h>

namespace ModuleLoader {

void* entry(const char* environmentVariable, const QString& name, const QString& builtAt, const char* symbol)
{
    const QString path = HelperProgram::locate(environmentVariable, name, builtAt);
    // Its own names stay its own: nothing of the program binds to them by chance.
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qCWarning(platformLog) << "Could not load" << path << ":" << ::dlerror();
        return nullptr;
    }
    void* found = ::dlsym(module, symbol);
    if (!found)
        qCWarning(platformLog) << path << "has no" << symbol;
    return found;
}

} // namespace ModuleLoader
