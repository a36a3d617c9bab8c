// File event sources over inotify. The descriptor names the file (opened for nothing but that);
// its inode is watched through /proc/self/fd, so the watch follows the file through renames as
// the platform's does. Deleting shows as the file's link count reaching zero, since the open
// descriptor keeps the inode alive. Events are collected and handed to the handler on its queue,
// one pending handler at a time.

#include "hostkitlogging.h"
#include "hostservices.h"

#include <QByteArray>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace hk {

namespace {

// Two threads meet here: a watcher thread blocks in watch() and turns kernel events into FileEvent
// bits, while the handlers run on m_queue. m_mutex guards the handlers, the event bits and the
// flags. The inotify and eventfd descriptors belong to the source; m_fd stays the caller's to
// close.
class InotifySource final : public FileEventSource, public std::enable_shared_from_this<InotifySource>
{
public:
    InotifySource(int fd, unsigned mask, QueueRef queue, int inotifyFd, int wakeFd)
        : m_fd(fd), m_mask(mask), m_queue(std::move(queue)), m_inotify(inotifyFd), m_wake(wakeFd)
    {
        struct stat st
        {
        };
        m_size = fstat(m_fd, &st) == 0 ? st.st_size : 0;
    }

    ~InotifySource() override
    {
        // The watcher polls both descriptors, so it has to be stopped before they are closed.
        stopThread();
        ::close(m_inotify);
        ::close(m_wake);
    }

    unsigned pendingEvents() const override
    {
        std::lock_guard lock(m_mutex);
        return m_current;
    }
    void setEventHandler(std::function<void()> h) override
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(h);
    }
    void setCancelHandler(std::function<void()> h) override
    {
        std::lock_guard lock(m_mutex);
        m_cancelHandler = std::move(h);
    }

    void resume() override
    {
        std::lock_guard lock(m_mutex);
        // A source starts at most once: a second resume(), or one after cancel(), does nothing.
        if (m_started || m_cancelled)
            return;
        m_started = true;
        // The watch holds the source until it is cancelled, as the platform's sources live until then.
        m_thread = std::thread([self = shared_from_this()] { self->watch(); });
    }

    void cancel() override
    {
        std::function<void()> onCancel;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return;
            m_cancelled = true;
            onCancel = std::move(m_cancelHandler);
        }
        // Called with m_mutex released, because the watcher may be waiting for it in deliver() and
        // the join would then never return.
        stopThread();
        // The source stays alive until its cancel handler has run.
        auto self = shared_from_this();
        m_queue->async([self, onCancel] {
            if (onCancel)
                onCancel();
        });
    }

private:
    void stopThread()
    {
        // An eventfd takes writes of eight bytes. The counter is never read back, so the wake
        // stays signalled and a second call, from the destructor after cancel(), only adds to it.
        const std::uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) < 0)
            qCWarning(lcHostKit) << "cannot wake a file watch";
        // When the watcher itself drops the last reference, the destructor runs on that thread,
        // which cannot join itself and is detached instead.
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
        else if (m_thread.joinable())
            m_thread.detach();
    }

    unsigned translate(std::uint32_t mask)
    {
        unsigned events = 0;
        struct stat st
        {
        };
        const bool stated = fstat(m_fd, &st) == 0;
        if (mask & IN_MODIFY) {
            events |= FileWrite;
            // Growth is judged against the size at the previous event: 100 to 150 bytes gives
            // FileWrite | FileExtend (0x6), while cutting 150 down to 20 gives FileWrite alone and
            // makes 20 the new base.
            if (stated && st.st_size > m_size)
                events |= FileExtend;
        }
        if (stated)
            m_size = st.st_size;
        // Unlinking a file that is still open arrives as IN_ATTRIB. So does a change of
        // permissions, but that leaves the link count above zero and reports nothing.
        if ((mask & (IN_ATTRIB | IN_DELETE_SELF)) && (!stated || st.st_nlink == 0))
            events |= FileDelete;
        if (mask & IN_MOVE_SELF)
            events |= FileRename;
        return events & m_mask;
    }

    void deliver(unsigned events)
    {
        std::lock_guard lock(m_mutex);
        m_pending |= events;
        // While a handler is queued, new bits only gather in m_pending: a write and then a rename
        // before the queue runs give 0x2 | 0x20 = 0x22 in a single call.
        if (m_handlerQueued || m_cancelled)
            return;
        m_handlerQueued = true;
        auto self = weak_from_this().lock();
        m_queue->async([self] {
            std::function<void()> handler;
            {
                std::lock_guard lock(self->m_mutex);
                // Cleared before the handler runs, so an event arriving during it queues another
                // call instead of staying behind in m_pending.
                self->m_handlerQueued = false;
                self->m_current = self->m_pending;
                self->m_pending = 0;
                if (self->m_cancelled)
                    return;
                // Copied so that it can be called without the lock: pendingEvents() takes the same
                // non-recursive mutex from inside the handler.
                handler = self->m_handler;
            }
            if (handler)
                handler();
        });
    }

    void watch()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            // Checked before the file events, so a stop request wins over events still waiting to
            // be read.
            if (fds[1].revents)
                return;
            const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            std::uint32_t mask = 0;
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<inotify_event *>(p);
                mask |= e->mask;
                // Records vary in length: e->len bytes of name may follow the fixed part.
                p += sizeof(inotify_event) + e->len;
            }
            if (const unsigned events = translate(mask))
                deliver(events);
        }
    }

    int m_fd;
    unsigned m_mask;
    QueueRef m_queue;
    int m_inotify;
    int m_wake;
    qint64 m_size = 0;
    mutable std::mutex m_mutex;
    std::function<void()> m_handler;
    std::function<void()> m_cancelHandler;
    unsigned m_pending = 0;
    unsigned m_current = 0;
    bool m_handlerQueued = false;
    bool m_started = false;
    bool m_cancelled = false;
    std::thread m_thread;
};

} // namespace

int openForEvents(const QString &path)
{
    if (path.isEmpty())
        return -1;
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
}

void closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

std::shared_ptr<FileEventSource> createFileEventSource(int fd, unsigned mask, const QueueRef &queue)
{
    if (fd < 0 || !queue)
        return nullptr;
    const int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (in < 0)
        return nullptr;
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    if (inotify_add_watch(in, link.constData(), IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
        ::close(in);
        return nullptr;
    }
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(in);
        return nullptr;
    }
    // From here the source owns both new descriptors; the failure paths above close what they
    // opened themselves.
    return std::make_shared<InotifySource>(fd, mask, queue, in, wake);
}

} // namespace hk
