/*
 * Defines the Ask log category, which shows only critical messages by default.
 */
#include "AskLog.h"

Q_LOGGING_CATEGORY(askLog, "ondrel.ask", QtCriticalMsg)
