#pragma once

#include <QLoggingCategory>

// What the meeting recorder met and could not do: a transcript line or a
// live answer that could not be stored, a meeting closed or written up after
// an interrupted run, a stored write-up that could not be read. Off by default;
// QT_LOGGING_RULES="ondrel.meetings=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(meetingsLog)
