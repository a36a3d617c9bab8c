/*
 * Defines the logging category for messages about the launch and its windows.
 */
#include "launchlogging.h"

Q_LOGGING_CATEGORY(lcLaunch, "tintora.launch")
