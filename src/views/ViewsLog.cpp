/*
 * Defines the views' logging category, with only critical messages shown by default.
 */
#include "ViewsLog.h"

Q_LOGGING_CATEGORY(viewsLog, "ondrel.views", QtCriticalMsg)
