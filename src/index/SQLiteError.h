#pragma once

#include "platform/UserError.h"

#include <QString>

// The engine's result code and message. Its description is what the user sees
// wherever a database failure is reported.
class SQLiteError : public UserError {
public:
    SQLiteError(int code, QString message);
    int code() const { return code_; }
    const QString& message() const { return message_; }

private:
    int code_;
    QString message_;
};
