/*
 * Builds the description users see from the engine's code and message.
 */
#include "SQLiteError.h"

SQLiteError::SQLiteError(int code, QString message)
    : UserError(QStringLiteral("SQLite error %1: %2").arg(code).arg(message)), code_(code),
      message_(std::move(message))
{}
