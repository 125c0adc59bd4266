/*
 * Defines the meetings log category; messages below critical stay off unless logging rules enable
 * them.
 */
#include "MeetingsLog.h"

Q_LOGGING_CATEGORY(meetingsLog, "ondrel.meetings", QtCriticalMsg)
