/*
 * Defines the logging category behind the declaration in storelogging.h.
 */
#include "storelogging.h"

Q_LOGGING_CATEGORY(lcStore, "tintora.store")
