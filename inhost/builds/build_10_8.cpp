// The bundle build for its range of hosts (see helperbuilds.cpp).
#include "buildbind.h"
#include "buildtables.h"

TINTORA_HELPER_BUILD_BIND(helperbuilds::boundClasses10_8(), helperbuilds::table10_8())
