/*
 * Looks the release up afresh on each call, so a new override or a changed environment variable
 * takes effect at once, for isAtLeast too. g_mutex guards the override alone.
 */
#include "systemversion.h"

#include "common/versioncompare.h"

#include <mutex>

namespace systeminfo {

namespace {
std::mutex g_mutex;
QString g_version;

constexpr char kDefaultVersion[] = "15.0";
} // namespace

QString systemVersion()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_version.isEmpty())
            return g_version;
    }
    const QString fromEnvironment = qEnvironmentVariable("TINTORA_SYSTEM_VERSION").trimmed();
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultVersion) : fromEnvironment;
}

bool isAtLeast(const QString &version)
{
    return CompareToVersion::isEqualOrNewerThanVersion(systemVersion(), version);
}

void setSystemVersion(const QString &version)
{
    std::lock_guard lock(g_mutex);
    // Blank text trims to empty and so removes the override.
    g_version = version.trimmed();
}

} // namespace systeminfo
