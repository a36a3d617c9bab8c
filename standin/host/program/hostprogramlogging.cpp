#include "hostprogramlogging.h"

Q_LOGGING_CATEGORY(lcStandInHost, "tintora.standin.host")
