#include "helperbuilds.h"

#include "common/versioncompare.h"

namespace helperbuilds {

namespace {

// The oldest build links neither the mixer framework (from 10.7) nor the Live Loops interface; the
// 10.7 build alone asks whether the host is older than 10.7.5; only the 11.1 build handles being
// loaded late.
const HelperBuild kBuilds[] = {
    {"oldest", "TintoraHelperOldest.so", "10.5.0", "10.7"},
    {"10.7", "TintoraHelper10_7.so", "10.7", "10.7.5"},
    {"10.7.5", "TintoraHelper10_7_5.so", "10.7.5", "10.8"},
    {"10.8", "TintoraHelper10_8.so", "10.8", "11.1"},
    {"11.1", "TintoraHelper11_1.so", "11.1", nullptr},
};

} // namespace

std::span<const HelperBuild> builds()
{
    return kBuilds;
}

const HelperBuild *buildForHostVersion(const QString &shortVersion)
{
    if (shortVersion.isEmpty())
        return nullptr;
    for (const HelperBuild &build : kBuilds) {
        if (CompareToVersion::isEqualOrNewerThanVersion(shortVersion, QLatin1String(build.since)) &&
            (!build.before ||
             CompareToVersion::isOlderThanVersion(shortVersion, QLatin1String(build.before))))
            return &build;
    }
    return nullptr;
}

const HelperBuild *buildNamed(const QString &name)
{
    for (const HelperBuild &build : kBuilds) {
        if (name == QLatin1String(build.name))
            return &build;
    }
    return nullptr;
}

} // namespace helperbuilds
