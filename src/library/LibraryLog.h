#pragma once

#include <QLoggingCategory>

// What the library screens could not read: a listing, a count or the
// home figures that stay empty because the database failed. Warnings show by
// default; QT_LOGGING_RULES="ondrel.library=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(libraryLog)
