#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
