#pragma once

#include <QLoggingCategory>

// What the Ask chat met and could not show on a turn: a failure that ended a
// job of its chain without being reported. Off by default;
// QT_LOGGING_RULES="ondrel.ask=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(askLog)
