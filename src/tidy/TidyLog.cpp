/*
 * Defines the tidy log category; below critical, messages stay hidden unless enabled.
 */
#include "TidyLog.h"

Q_LOGGING_CATEGORY(tidyLog, "ondrel.tidy", QtCriticalMsg)
