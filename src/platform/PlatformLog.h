#pragma once

#include <QLoggingCategory>

// What the platform layers met and had no caller to hand back to: a watcher
// whose reader thread ended on a failure, a change handler that threw. Off by
// default; QT_LOGGING_RULES="ondrel.platform=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(platformLog)
