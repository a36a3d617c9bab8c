// The bundle build for its range of hosts (see helperbuilds.cpp).
#include "buildtables.h"
#include "olderbuilds.h"

extern "C" __attribute__((visibility("default"))) const char *tintoraHelperBind()
{
    return helperbuilds::bindOldestBuild(helperbuilds::oldestBoundClasses(), helperbuilds::oldestTable());
}
