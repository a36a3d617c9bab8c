// The host clock, the mouse state and the queues. Queues wrap the foundation's main-thread hop and
// serial queues; delayed work goes through one scheduler so a test's manual clock decides when it
// is due, and no test ever sleeps for a delay.

#include "foundation/dispatch.h"
#include "hostservices.h"
#include "internal.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <time.h>

namespace hk {

namespace {

double realUptime()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Seconds from 1 January 1970 to 1 January 2001.
constexpr double kEpochOffset = 978307200.0;

class MainQueue final : public DispatchQueue
{
public:
    QString label() const override { return QStringLiteral("com.apple.main-thread"); }
    void async(std::function<void()> work) override { dispatch::mainAsync(std::move(work)); }
    bool isCurrent() const override { return dispatch::isMainThread(); }
};

class GlobalQueue final : public DispatchQueue
{
public:
    QString label() const override { return QStringLiteral("com.apple.root.default-qos"); }
    void async(std::function<void()> work) override { dispatch::globalAsync(std::move(work)); }
    bool isCurrent() const override { return false; }
};

class SerialQueue final : public DispatchQueue
{
public:
    explicit SerialQueue(const QString &label) : m_queue(std::make_unique<dispatch::SerialQueue>(label)) {}
    ~SerialQueue() override
    {
        // The last reference may go inside one of the queue's own tasks; its thread cannot wait for
        // itself, so another thread finishes the queue.
        if (m_queue->isCurrent())
            std::thread([q = m_queue.release()] { delete q; }).detach();
    }
    QString label() const override { return m_queue->label(); }
    void async(std::function<void()> work) override { m_queue->async(std::move(work)); }
    bool isCurrent() const override { return m_queue->isCurrent(); }

private:
    std::unique_ptr<dispatch::SerialQueue> m_queue;
};

// Delayed work, ordered by due time on the host clock. Lives for the whole process (never freed:
// its thread may still wait on it while the process exits).
struct Scheduler
{
    std::mutex mutex;
    std::condition_variable wake;
    std::multimap<double, std::pair<QueueRef, std::function<void()>>> timers;
    bool manual = false;
    double manualUptime = 0;
    double manualStart = 0; // the manual uptime it was set to, and the wall time then
    double manualWallStart = 0;
    std::thread thread;

    double nowLocked() const { return manual ? manualUptime : realUptime(); }

    void start()
    {
        thread = std::thread([this] { run(); });
        thread.detach();
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (manual || timers.empty()) {
                wake.wait(lock);
                continue;
            }
            const double now = realUptime();
            auto first = timers.begin();
            if (first->first > now) {
                wake.wait_for(lock, std::chrono::duration<double>(first->first - now));
                continue;
            }
            auto [queue, work] = std::move(first->second);
            timers.erase(first);
            lock.unlock();
            queue->async(std::move(work));
            lock.lock();
        }
    }
};

Scheduler &scheduler()
{
    static Scheduler *s = [] {
        auto *created = new Scheduler;
        created->start();
        return created;
    }();
    return *s;
}

std::atomic<quint64> g_mouseButtons{0};

} // namespace

double systemUptime()
{
    Scheduler &s = scheduler();
    std::lock_guard lock(s.mutex);
    return s.nowLocked();
}

double absoluteTime()
{
    Scheduler &s = scheduler();
    std::lock_guard lock(s.mutex);
    // The manual clock moves absolute time by exactly what it moves uptime.
    if (s.manual)
        return s.manualWallStart + (s.manualUptime - s.manualStart) - kEpochOffset;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
           kEpochOffset;
}

void useManualClock(double uptime)
{
    Scheduler &s = scheduler();
    std::lock_guard lock(s.mutex);
    s.manual = true;
    s.manualUptime = uptime;
    s.manualStart = uptime;
    s.manualWallStart =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    s.wake.notify_all();
}

bool isManualClock()
{
    Scheduler &s = scheduler();
    std::lock_guard lock(s.mutex);
    return s.manual;
}

void advanceClock(double seconds)
{
    Scheduler &s = scheduler();
    std::unique_lock lock(s.mutex);
    if (!s.manual)
        return;
    const double target = s.manualUptime + std::max(0.0, seconds);
    // Timers due on the way are handed to their queues in due order; they run later, when their
    // queue does, and by then the clock reads the target. Callers that need a timer to see its own
    // due time (or one it re-arms to fire within the step) advance in steps no longer than it.
    while (!s.timers.empty() && s.timers.begin()->first <= target) {
        auto first = s.timers.begin();
        s.manualUptime = std::max(s.manualUptime, first->first);
        auto [queue, work] = std::move(first->second);
        s.timers.erase(first);
        lock.unlock();
        queue->async(std::move(work));
        lock.lock();
    }
    s.manualUptime = target;
}

void setPressedMouseButtons(quint64 mask)
{
    g_mouseButtons = mask;
}
quint64 pressedMouseButtons()
{
    return g_mouseButtons;
}

QueueRef mainQueue()
{
    static const QueueRef q = std::make_shared<MainQueue>();
    return q;
}

QueueRef globalQueue()
{
    static const QueueRef q = std::make_shared<GlobalQueue>();
    return q;
}

QueueRef createSerialQueue(const QString &label)
{
    return std::make_shared<SerialQueue>(label);
}

bool isMainThread()
{
    return dispatch::isMainThread();
}

void dispatchAfter(double seconds, const QueueRef &queue, std::function<void()> work)
{
    if (!queue || !work)
        return;
    Scheduler &s = scheduler();
    std::lock_guard lock(s.mutex);
    s.timers.emplace(s.nowLocked() + std::max(0.0, seconds), std::make_pair(queue, std::move(work)));
    s.wake.notify_all();
}

void dispatchSync(const QueueRef &queue, const std::function<void()> &work)
{
    if (!queue || !work)
        return;
    if (queue->isCurrent()) {
        work();
        return;
    }
    if (queue == mainQueue()) {
        dispatch::mainSync(work);
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    queue->async([&] {
        work();
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

} // namespace hk
