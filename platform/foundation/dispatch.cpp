#include "dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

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

SerialQueue::SerialQueue(QString label) : m_label(std::move(label)), m_thread([this] { run(); })
{}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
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

void SerialQueue::run()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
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
