// The bundle build for its range of hosts (see helperbuilds.cpp).
#include "buildtables.h"
#include "olderbuilds.h"

extern "C" __attribute__((visibility("default"))) const char *tintoraHelperBind()
{
    return helperbuilds::bindOlderBuild(helperbuilds::boundClasses10_7(), helperbuilds::table10_7());
}
