/*
 * Defines platformLog, which shows only critical messages unless logging rules enable more.
 */
#include "PlatformLog.h"

Q_LOGGING_CATEGORY(platformLog, "ondrel.platform", QtCriticalMsg)
