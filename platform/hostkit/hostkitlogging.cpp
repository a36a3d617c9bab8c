/*
 * Defines the two logging categories that the header declares.
 */
#include "hostkitlogging.h"

Q_LOGGING_CATEGORY(lcHostKit, "tintora.hostkit")
Q_LOGGING_CATEGORY(lcHostLog, "tintora.hostkit.log")
