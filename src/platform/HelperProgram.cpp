/*
 * Finds a helper program: the environment variable's value when non-empty, else an executable
 * beside the application or in ../libexec/ondrel, else the build path.
 */
#include "HelperProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace HelperProgram {

QString locate(const char* environmentVariable, const QString& name, const QString& builtAt)
{
    const QString overridden = qEnvironmentVariable(environmentVariable);
    if (!overridden.isEmpty())
        return overridden;
    // Without an application object there is no program folder to look in, so only the override or
    // the build path can be returned.
    if (QCoreApplication::instance()) {
        const QString folder = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {folder + QLatin1Char('/') + name,
                                         folder + QStringLiteral("/../libexec/ondrel/") + name}) {
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable())
                return info.canonicalFilePath();
        }
    }
    return builtAt;
}

} // namespace HelperProgram
