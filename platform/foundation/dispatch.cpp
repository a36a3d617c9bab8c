#include "dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace dispatch {

bool isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void mainAsync(Task task)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        task(); // no event loop in this process: nothing else could run it
        return;
    }
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void mainSync(const Task &task)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || isMainThread()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(app, task, Qt::BlockingQueuedConnection);
}

void globalAsync(Task task)
{
    QThreadPool::globalInstance()->start(std::move(task));
}

void concurrentPerform(size_t count, const std::function<void(size_t)> &work, size_t helpers)
{
    if (count == 0)
        return;
    // Shared with the pool's tasks, which may begin after the caller has done everything and left.
    struct Shared
    {
        std::atomic<size_t> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        size_t done = 0;
    };
    const auto shared = std::make_shared<Shared>();
    const std::function<void(size_t)> *task = &work; // used only while the caller waits
    const auto run = [shared, task, count] {
        for (size_t at = shared->next++; at < count; at = shared->next++) {
            (*task)(at);
            const std::lock_guard lock(shared->mutex);
            if (++shared->done == count)
                shared->finished.notify_all();
        }
    };
    // Waking a pool thread costs its waker about as much as a small piece of work, so the caller
    // wakes one and that one wakes the others while the caller gets on with its own share.
    const size_t tasks = std::min(count - 1, helpers);
    if (tasks > 0)
        globalAsync([run, tasks] {
            for (size_t i = 1; i < tasks; ++i)
                globalAsync(run);
            run();
        });
    run();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == count; });
}

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label)), m_state(std::make_shared<State>()),
      m_thread([state = m_state] { run(state); })
{}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (!m_thread.joinable())
        return;
    // A thread cannot join itself; it holds the state, so it may finish the queue after this object.
    if (std::this_thread::get_id() == m_thread.get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void SerialQueue::async(Task task)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

void SerialQueue::sync(const Task &task)
{
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    async([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::run(const std::shared_ptr<State> &state)
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
            if (state->tasks.empty())
                return;
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        task();
        // Dropping the task may drop the queue's last reference, ending the queue object here.
        task = nullptr;
    }
}

void Group::enter()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void Group::leave()
{
    std::lock_guard lock(m_mutex);
    if (--m_count <= 0) {
        m_count = 0;
        m_done.notify_all();
    }
}

void Group::wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_count == 0; });
}

void Group::async(Task task)
{
    enter();
    globalAsync([this, task = std::move(task)] {
        task();
        leave();
    });
}

} // namespace dispatch
