#pragma once

#include <QString>
#include <memory>
#include <sys/types.h>
#include <thread>

class NotificationCenter;

// Termination notices: a watched process's end is posted on the main thread through a
// NotificationCenter, as the workspace notice that an application quit, with the process
// identifier in the user info. Observers compare that identifier with the one they wait for.
namespace workspace {

extern const QString kDidTerminateApplicationNotification; // "NSWorkspaceDidTerminateApplicationNotification"
extern const QString kApplicationProcessIdentifierKey;     // "NSApplicationProcessIdentifier"

// The sender of termination notices, for observers that want them from the workspace only.
const void *notificationSender();

// Automatic: a pidfd where the kernel has one, else the /proc poll. ProcPoll: always the poll.
enum class TerminationWatchMethod { Automatic, ProcPoll };

// Watches one process from construction until destruction and posts its termination notice once.
// A process that already ended (or whose pid now names another process) is noted at once. Create
// and destroy it on the main thread; nothing is posted after it is destroyed.
class TerminationWatch final
{
public:
    // center: where to post; null for the default centre.
    explicit TerminationWatch(pid_t pid, NotificationCenter *center = nullptr,
                              TerminationWatchMethod method = TerminationWatchMethod::Automatic);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch &) = delete;
    TerminationWatch &operator=(const TerminationWatch &) = delete;

    pid_t pid() const { return m_pid; }
    // Whether the watch waits on a pidfd rather than polling /proc.
    bool usesPidfd() const { return m_usesPidfd; }

private:
    struct State;
    pid_t m_pid;
    bool m_usesPidfd = false;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace workspace
