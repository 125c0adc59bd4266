#pragma once

#include <QString>

// Where a helper program of ours is: the path an environment variable names
// (tests point it elsewhere), else beside the running program or in its
// libexec folder as installed, else where the build put it.
namespace HelperProgram {

QString locate(const char* environmentVariable, const QString& name, const QString& builtAt);

} // namespace HelperProgram
