/*
 * Defines the index log category, and names the exception being handled by rethrowing it and
 * catching it by type.
 */
#include "IndexLog.h"

#include "platform/UserError.h"

#include <exception>

Q_LOGGING_CATEGORY(indexLog, "ondrel.index", QtCriticalMsg)

QString currentFailure()
{
    try {
        // A bare rethrow with no exception being handled calls std::terminate, which is why
        // callers must be inside a catch block.
        throw;
    } catch (const UserError& error) {
        return error.errorDescription();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}
