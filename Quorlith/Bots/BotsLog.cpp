/*
 * Defines the log category that the bots' screens share.
 */
#include "Quorlith/Bots/BotsLog.h"

Q_LOGGING_CATEGORY(lcBots, "com.kovsolutions.quorlith.bots")
