#pragma once

#include <QString>
#include <span>

// The in-host bundle's builds, one per host release that changed the classes the bundle binds,
// and which build serves which host. Each build is a code file in the bundle's Contents/Frameworks.
namespace helperbuilds {

struct HelperBuild
{
    const char *name;     // "oldest", "10.7", "10.7.5", "10.8", "11.1"
    const char *codeFile; // in Contents/Frameworks
    const char *since;    // the oldest host short version it serves
    const char *before;   // it serves hosts below this version; null: every later one
};

// Oldest first.
std::span<const HelperBuild> builds();
// The build for the running host's short version; null when the version is empty or older than
// every build.
const HelperBuild *buildForHostVersion(const QString &shortVersion);
// A build by its name; null when there is none of that name.
const HelperBuild *buildNamed(const QString &name);

// Where a test forces a build into a host: the name of a build in this environment variable.
inline constexpr char kTestBuildVariable[] = "TINTORA_TEST_HELPER_BUILD";

} // namespace helperbuilds
