#include "loaderlogging.h"

Q_LOGGING_CATEGORY(lcLoader, "tintora.loader")
