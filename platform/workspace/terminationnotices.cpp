#include "terminationnotices.h"

#include "foundation/dispatch.h"
#include "foundation/notificationcenter.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace workspace {

const QString kDidTerminateApplicationNotification =
    QStringLiteral("NSWorkspaceDidTerminateApplicationNotification");
const QString kApplicationProcessIdentifierKey = QStringLiteral("NSApplicationProcessIdentifier");

const void *notificationSender()
{
    static const char sender = 0;
    return &sender;
}

namespace {

constexpr int kPollIntervalMilliseconds = 50;

// The start time of a live process (clock ticks after boot, /proc/<pid>/stat field 22): with the
// pid it names one process, even after the pid is reused. None when the process has ended,
// including a zombie waiting to be reaped.
std::optional<QByteArray> liveStartTime(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // "pid (comm) S ...": the comm may hold spaces and parentheses; the fields follow the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    constexpr int kStateIndex = 0;      // field 3
    constexpr int kStartTimeIndex = 19; // field 22
    if (fields.size() <= kStartTimeIndex)
        return std::nullopt;
    const QByteArray state = fields.at(kStateIndex);
    if (state == "Z" || state == "X")
        return std::nullopt;
    return fields.at(kStartTimeIndex);
}

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Waits for the fd to become readable, or the stop fd. True when `fd` became readable.
bool waitReadable(int fd, int stopFd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    return !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

// Sleeps one poll interval unless asked to stop. True when asked to stop.
bool stopRequested(int stopFd, int milliseconds)
{
    pollfd fd{stopFd, POLLIN, 0};
    const int n = ::poll(&fd, 1, milliseconds);
    return n > 0 && (fd.revents & POLLIN);
}

} // namespace

struct TerminationWatch::State
{
    NotificationCenter *center = nullptr;
    pid_t pid = 0;
    int stopFd = -1;
    std::atomic<bool> stopped{false};

    void postEnded(const std::shared_ptr<State> &self)
    {
        dispatch::mainAsync([self] {
            if (self->stopped.exchange(true))
                return;
            self->center->post(kDidTerminateApplicationNotification, notificationSender(),
                               {{kApplicationProcessIdentifierKey, PlistValue(qint64(self->pid))}});
        });
    }
};

TerminationWatch::TerminationWatch(pid_t pid, NotificationCenter *center, TerminationWatchMethod method)
    : m_pid(pid), m_state(std::make_shared<State>())
{
    m_state->center = center ? center : &NotificationCenter::defaultCenter();
    m_state->pid = pid;

    const std::optional<QByteArray> started = pid > 0 ? liveStartTime(pid) : std::nullopt;
    if (!started) {
        m_state->postEnded(m_state);
        return;
    }
    int pidfd = -1;
    if (method == TerminationWatchMethod::Automatic) {
        pidfd = openPidfd(pid);
        // The pid may have been reused between reading the start time and opening the pidfd.
        if (pidfd >= 0 && liveStartTime(pid) != started) {
            ::close(pidfd);
            m_state->postEnded(m_state);
            return;
        }
    }
    m_state->stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_state->stopFd < 0) {
        if (pidfd >= 0)
            ::close(pidfd);
        qWarning("cannot watch process %d: no eventfd", int(pid));
        return;
    }
    m_usesPidfd = pidfd >= 0;
    m_thread = std::thread([state = m_state, pidfd, started = *started] {
        bool ended;
        if (pidfd >= 0) {
            ended = waitReadable(pidfd, state->stopFd);
            ::close(pidfd);
        } else {
            ended = false;
            while (!stopRequested(state->stopFd, kPollIntervalMilliseconds)) {
                if (liveStartTime(state->pid) != started) {
                    ended = true;
                    break;
                }
            }
        }
        if (ended)
            state->postEnded(state);
    });
}

TerminationWatch::~TerminationWatch()
{
    m_state->stopped = true;
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_state->stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_state->stopFd >= 0)
        ::close(m_state->stopFd);
}

} // namespace workspace
