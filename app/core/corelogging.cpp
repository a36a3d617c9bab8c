/*
 * Defines the logging category that filter rules address as "tintora.core".
 */
#include "corelogging.h"

Q_LOGGING_CATEGORY(lcCore, "tintora.core")
