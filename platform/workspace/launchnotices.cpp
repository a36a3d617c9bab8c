#include "launchnotices.h"

#include <QFile>
#include <QSocketNotifier>
#include <sys/inotify.h>
#include <unistd.h>

namespace workspace {

namespace {
// exec opens the file before /proc/<pid>/exe names it: a few quick looks follow the open.
constexpr int kFollowUpMilliseconds[] = {20, 100};
} // namespace

LaunchNotices::LaunchNotices(QString bundleIdentifier, int pollMilliseconds, Handler handler, QObject *parent)
    : QObject(parent), m_bundleIdentifier(std::move(bundleIdentifier)), m_handler(std::move(handler))
{
    for (const RunningApplication &application : runningApplicationsWithBundleIdentifier(m_bundleIdentifier))
        m_known.insert(application.pid);
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &LaunchNotices::readInotify);
    }
    m_poll.setInterval(pollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &LaunchNotices::scan);
    m_poll.start();
}

LaunchNotices::~LaunchNotices()
{
    delete m_notifier;
    if (m_inotify >= 0)
        close(m_inotify);
}

void LaunchNotices::watchExecutable(const QString &executablePath)
{
    if (m_inotify < 0)
        return;
    if (m_watch >= 0) {
        inotify_rm_watch(m_inotify, m_watch);
        m_watch = -1;
    }
    m_watched.clear();
    if (executablePath.isEmpty())
        return;
    m_watch = inotify_add_watch(m_inotify, QFile::encodeName(executablePath).constData(), IN_OPEN);
    if (m_watch >= 0)
        m_watched = executablePath;
}

void LaunchNotices::readInotify()
{
    alignas(inotify_event) char buffer[4096];
    bool opened = false;
    while (read(m_inotify, buffer, sizeof buffer) > 0)
        opened = true;
    if (!opened)
        return;
    scan();
    for (int delay : kFollowUpMilliseconds)
        QTimer::singleShot(delay, this, &LaunchNotices::scan);
}

void LaunchNotices::scan()
{
    QSet<pid_t> now;
    std::vector<RunningApplication> fresh;
    for (const RunningApplication &application :
         runningApplicationsWithBundleIdentifier(m_bundleIdentifier)) {
        now.insert(application.pid);
        if (!m_known.contains(application.pid))
            fresh.push_back(application);
    }
    m_known = now;
    for (const RunningApplication &application : fresh)
        m_handler(application);
}

} // namespace workspace
