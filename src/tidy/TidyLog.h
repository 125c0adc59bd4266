#pragma once

#include <QLoggingCategory>

// What the duplicate finder could not store (digests and prints kept for this
// pass only, rows of trashed files left for the next scan) and the clean-up
// candidates that could not be read. Off by default;
// QT_LOGGING_RULES="ondrel.tidy=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(tidyLog)
