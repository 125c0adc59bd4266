#pragma once

#include <QLoggingCategory>

// What the meeting recorder met and could not do: a transcript line that
// could not be stored, a meeting closed after an interrupted run. Warnings
// show by default; QT_LOGGING_RULES="ondrel.meetings=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(meetingsLog)
