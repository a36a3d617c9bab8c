#include "urlopener.h"

#include <QProcess>
#include <mutex>

namespace workspace {

namespace {
std::mutex g_mutex;
std::function<bool(const QString &)> g_opener;
} // namespace

bool openURL(const QString &url)
{
    std::function<bool(const QString &)> opener;
    {
        std::lock_guard lock(g_mutex);
        opener = g_opener;
    }
    if (opener)
        return opener(url);
    // An argument vector, never a shell line: the address cannot become a command.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

void setURLOpenerForTesting(std::function<bool(const QString &)> opener)
{
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}

} // namespace workspace
