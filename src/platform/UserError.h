#pragma once

#include <QString>
#include <exception>
#include <string>

// Base of every failure that reaches the user. errorDescription() is the text
// shown in a toast or inline on a screen; what() carries the same text in UTF-8.
class UserError : public std::exception {
public:
    explicit UserError(QString description = {});
    ~UserError() override;
    virtual QString errorDescription() const;
    const char* what() const noexcept override;

protected:
    void setDescription(QString description);

private:
    QString description_;
    std::string utf8_;
};

// The text shown for a failure: a UserError's description, another
// exception's message, else `unknown`.
QString failureText(const std::exception_ptr& error, const QString& unknown = QStringLiteral("Unknown error"));

// Cancellation is a separate outcome: caught at the task boundary, never shown.
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "task cancelled"; }
};

// Whether a task ended by being cancelled, which is never shown as a failure.
bool isCancellation(const std::exception_ptr& error);

// A failure of the file system (a folder that cannot be made, a file that cannot be read).
class FileSystemError : public UserError {
public:
    using UserError::UserError;
};
