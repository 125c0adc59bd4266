/*
 * Implements the user-facing error base, which keeps its description both as a QString and as a
 * UTF-8 copy for what(), and two helpers that rethrow a stored exception to sort it by type.
 */
#include "UserError.h"

#include <utility>

UserError::UserError(QString description) { setDescription(std::move(description)); }

UserError::~UserError() = default;

QString UserError::errorDescription() const { return description_; }

const char* UserError::what() const noexcept { return utf8_.c_str(); }

void UserError::setDescription(QString description)
{
    description_ = std::move(description);
    // Refreshed on each new description, so what() always matches errorDescription().
    utf8_ = description_.toStdString();
}

QString failureText(const std::exception_ptr& error, const QString& unknown)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserError& failure) {
        return failure.errorDescription();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return unknown;
    }
}

bool isCancellation(const std::exception_ptr& error)
{
    try {
        // A null pointer is never rethrown and counts as no cancellation.
        if (error)
            std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
        return true;
    } catch (...) {
        // Any other end is a failure of its own.
    }
    return false;
}
