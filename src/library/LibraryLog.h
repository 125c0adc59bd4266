#pragma once

#include <QLoggingCategory>

// What the library screens could not read: a listing, a count or the
// home figures that stay empty because the database failed. Off by default;
// QT_LOGGING_RULES="ondrel.library=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(libraryLog)
