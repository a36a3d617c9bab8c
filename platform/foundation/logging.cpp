/*
 * Defines the lcFoundation category, under whose name its messages can be filtered.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcFoundation, "tintora.foundation")
