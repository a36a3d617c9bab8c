/*
 * Defines the logging category that the porting code's warnings go to.
 */
#include "portinglogging.h"

Q_LOGGING_CATEGORY(lcPorting, "tintora.porting")
