/*
 * Defines the logging category that groups the installer's messages under one name.
 */
#include "hostinstallerlogging.h"

Q_LOGGING_CATEGORY(lcHostInstaller, "tintora.standin.installer")
