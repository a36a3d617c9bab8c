/*
 * Defines the logging category that the control server's warnings go to.
 */
#include "hostcontrollogging.h"

Q_LOGGING_CATEGORY(lcHostControl, "tintora.standin.control")
