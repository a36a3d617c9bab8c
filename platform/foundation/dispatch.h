#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Work queues over Qt: the main thread (the Qt application's thread), a shared concurrent pool,
// serial queues with one worker thread each, and groups to wait for a set of tasks.
namespace dispatch {

using Task = std::function<void()>;

bool isMainThread();
// Runs the task on the main thread's event loop, after what is already queued there.
void mainAsync(Task task);
// Runs the task on the main thread and waits; runs it at once when already there.
void mainSync(const Task &task);
// Runs the task on the shared concurrent pool.
void globalAsync(Task task);
// Runs work(0) .. work(count - 1), each once, on the calling thread and on up to count - 1 threads
// of the pool (at most `helpers`), and returns when all have run. The caller takes work too and
// waits only for what others have begun, so it never waits for a pool that is busy elsewhere (or
// for a pool thread that calls it).
void concurrentPerform(size_t count, const std::function<void(size_t)> &work, size_t helpers = SIZE_MAX);

// A value worked out on the pool ahead of its use. take() works it out on the calling thread when no
// pool thread has begun it, so the caller never waits for a pool that is busy elsewhere. The work
// holds what it needs by value: it may still run after this object is gone. `afterwards` runs on
// the pool thread that did the work once the value is handed over, as for letting go of what the
// work made on the way: freeing memory on the thread that allocated it keeps that thread's
// allocator warm, and the caller does not wait for it.
template<typename T> class Ahead final
{
public:
    explicit Ahead(std::function<T()> work, std::function<void()> afterwards = {})
        : m_state(std::make_shared<State>())
    {
        m_state->work = std::move(work);
        globalAsync([state = m_state, afterwards = std::move(afterwards)] {
            if (!state->claim())
                return;
            state->finish(state->work());
            if (afterwards)
                afterwards();
        });
    }
    Ahead(const Ahead &) = delete;
    Ahead &operator=(const Ahead &) = delete;

    // Once only.
    T take()
    {
        if (m_state->claim())
            return m_state->work();
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait(lock, [this] { return m_state->value.has_value(); });
        return std::move(*m_state->value);
    }

private:
    struct State
    {
        std::atomic<bool> claimed{false};
        std::function<T()> work;
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<T> value;

        bool claim() { return !claimed.exchange(true); }
        void finish(T v)
        {
            {
                std::lock_guard lock(mutex);
                value.emplace(std::move(v));
            }
            ready.notify_all();
        }
    };
    std::shared_ptr<State> m_state;
};

// A queue that runs its tasks one after another, in order, on its own thread.
class SerialQueue final
{
public:
    explicit SerialQueue(QString label);
    // Runs what is queued, then stops. Destroyed by one of its own tasks (its last reference held
    // there), it returns at once and its thread runs the rest of the queue and ends by itself.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString label() const { return m_label; }
    void async(Task task);
    void sync(const Task &task);
    bool isCurrent() const;

private:
    // Shared with the thread, which may outlive the queue object.
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> tasks;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State> &state);

    QString m_label;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Counts outstanding tasks; wait() returns when all that entered have left.
class Group final
{
public:
    Group() = default;
    Group(const Group &) = delete;
    Group &operator=(const Group &) = delete;

    void enter();
    void leave();
    void wait();
    // Runs on the concurrent pool, inside the group.
    void async(Task task);

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_count = 0;
};

} // namespace dispatch
