/*
 * Logs caught exceptions under the bundle's category, remembering which places have already
 * warned, for all threads.
 */
#include "bundlelogging.h"

#include <mutex>
#include <set>
#include <string_view>

Q_LOGGING_CATEGORY(lcBundle, "tintora.bundle")

namespace bundle {

void logCaught(const char *where, const std::exception &caught)
{
    static std::mutex mutex;
    // Holds views, not copies, so where must outlive the process's logging, as a string literal
    // does.
    static std::set<std::string_view> warned;
    bool first;
    {
        const std::lock_guard lock(mutex);
        first = warned.insert(where).second;
    }
    // The runtime's exceptions read "<name>: <reason>".
    const QString what = QString::fromUtf8(caught.what());
    if (first)
        qCWarning(lcBundle).noquote() << where << "caught" << what;
    else
        qCDebug(lcBundle).noquote() << where << "caught" << what;
}

} // namespace bundle
