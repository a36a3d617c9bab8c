#include "foundation/dispatch.h"
#include "foundation/notificationcenter.h"
#include "testsupport/testisolation.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <set>

TEST(Dispatch, serialQueueRunsInOrderOffTheMainThread)
{
    dispatch::SerialQueue queue(QStringLiteral("test.serial"));
    std::vector<int> order;
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            order.push_back(i);
            if (dispatch::isMainThread())
                offMain = false;
        });
    queue.sync([] {});
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_TRUE(offMain);
}

// A queue whose last reference goes inside one of its own tasks, either while the task runs or
// with the task itself: the queue must not join its own thread (which aborts), and its thread must
// run what was queued after that task and end without touching the freed queue.
TEST(Dispatch, serialQueueDestroyedOnItsOwnThread_runsTheRestAndEnds)
{
    for (const bool droppedWithTheTask : {false, true}) {
        SCOPED_TRACE(droppedWithTheTask ? "last reference held by the task"
                                        : "last reference reset in the task");
        testsupport::runInFreshProcess([droppedWithTheTask] {
            auto queue = std::make_shared<dispatch::SerialQueue>(QStringLiteral("test.selfEnding"));
            std::promise<void> gate;
            std::shared_future<void> opened = gate.get_future().share();
            auto holder = std::make_shared<std::shared_ptr<dispatch::SerialQueue>>(queue);
            if (droppedWithTheTask) {
                queue->async([opened, mine = std::move(*holder)] { opened.wait(); });
            } else {
                queue->async([opened, holder] {
                    opened.wait();
                    holder->reset();
                });
            }
            std::promise<int> after;
            queue->async([&after] { after.set_value(7); });
            holder.reset();
            queue.reset(); // the task above now holds the last reference
            gate.set_value();
            std::future<int> result = after.get_future();
            ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            EXPECT_EQ(result.get(), 7);
        });
    }
}

TEST(Dispatch, groupWaitsForEveryTaskAndMainHopRunsOnMain)
{
    dispatch::Group group;
    std::atomic<int> done{0};
    for (int i = 0; i < 16; ++i)
        group.async([&] { ++done; });
    group.wait();
    EXPECT_EQ(done.load(), 16);

    EXPECT_TRUE(dispatch::isMainThread());
    bool ranOnMain = false;
    std::atomic<bool> queued{false};
    std::thread worker([&] {
        dispatch::mainAsync([&] { ranOnMain = dispatch::isMainThread(); });
        queued = true;
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranOnMain);
}

TEST(NotificationCenter, deliversByNameAndSenderAndStopsAfterRemoval)
{
    NotificationCenter center;
    int any = 0, fromA = 0;
    const int a = 0, b = 0;
    const auto t1 = center.addObserver("Changed", nullptr, [&](const Notification &) { ++any; });
    center.addObserver("Changed", &a, [&](const Notification &n) {
        ++fromA;
        EXPECT_EQ(n.userInfo.value("k").toInteger(), 7);
    });
    center.post("Changed", &a, {{"k", PlistValue(7)}});
    center.post("Changed", &b, {{"k", PlistValue(7)}});
    center.post("Other", &a);
    EXPECT_EQ(any, 2);
    EXPECT_EQ(fromA, 1);
    center.removeObserver(t1);
    center.post("Changed", &b);
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, mainThreadObserversHopFromWorkers)
{
    NotificationCenter center;
    bool onMain = false;
    center.addObserver(
        "Reloaded", nullptr, [&](const Notification &) { onMain = dispatch::isMainThread(); },
        NotificationCenter::Delivery::MainThread);
    std::thread([&] { center.post("Reloaded"); }).join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, observerRemovedByAnEarlierHandler_isNotCalled)
{
    NotificationCenter center;
    std::vector<QString> calls;
    NotificationCenter::Token second = 0;
    center.addObserver("Quit", nullptr, [&](const Notification &) {
        calls.push_back("first");
        center.removeObserver(second);
    });
    second = center.addObserver("Quit", nullptr, [&](const Notification &) { calls.push_back("second"); });
    center.addObserver("Quit", nullptr, [&](const Notification &) { calls.push_back("third"); });

    center.post("Quit");
    EXPECT_EQ(calls, (std::vector<QString>{"first", "third"}));
    center.post("Quit");
    EXPECT_EQ(calls, (std::vector<QString>{"first", "third", "first", "third"}));
}

TEST(NotificationCenter, selfRemovalAndAddingDuringAPost_takeEffectFromTheNextPost)
{
    NotificationCenter center;
    int once = 0, added = 0, after = 0;
    NotificationCenter::Token self = 0;
    // Its captured state must outlive its own removal while it runs.
    auto label = std::make_shared<QString>("once");
    self = center.addObserver("Ended", nullptr, [&, label](const Notification &) {
        center.removeObserver(self);
        EXPECT_EQ(*label, "once");
        ++once;
        center.addObserver("Ended", nullptr, [&](const Notification &) { ++added; });
    });
    center.addObserver("Ended", nullptr, [&](const Notification &) { ++after; });

    center.post("Ended");
    EXPECT_EQ(once, 1);
    EXPECT_EQ(added, 0); // added during the post: not part of it
    EXPECT_EQ(after, 1); // removing oneself skips no one else

    center.post("Ended");
    EXPECT_EQ(once, 1);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(after, 2);
}

TEST(NotificationCenter, mainThreadObserverRemovedBeforeItsDeferredDelivery_isNotCalled)
{
    NotificationCenter center;
    int calls = 0;
    const auto token = center.addObserver(
        "Terminated", nullptr, [&](const Notification &) { ++calls; },
        NotificationCenter::Delivery::MainThread);
    std::thread([&] { center.post("Terminated"); }).join();
    center.removeObserver(token);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

namespace {

// Holds every thread of the pool until released, so work meant for the pool cannot start there.
class BusyPool
{
public:
    BusyPool()
    {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            dispatch::globalAsync([this] {
                ++m_holding;
                m_released.wait();
            });
        while (m_holding.load() < threads)
            QThread::msleep(1);
    }
    ~BusyPool()
    {
        m_gate.set_value();
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    std::atomic<int> m_holding{0};
    std::promise<void> m_gate;
    std::shared_future<void> m_released = m_gate.get_future().share();
};

} // namespace

TEST(Dispatch, concurrentPerform_runsEachIndexOnce)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(7), size_t(64)}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(count);
        dispatch::concurrentPerform(count, [&](size_t at) { ++runs[at]; });
        for (size_t at = 0; at < count; ++at)
            EXPECT_EQ(runs[at].load(), 1) << at;
    }
}

// A cap on the pool's helpers holds however long the work takes: every index still runs once.
TEST(Dispatch, concurrentPerform_takesNoMoreHelpersThanAllowed)
{
    for (const size_t helpers : {size_t(0), size_t(1), size_t(2)}) {
        SCOPED_TRACE(helpers);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::vector<std::atomic<int>> runs(24);
        dispatch::concurrentPerform(
            runs.size(),
            [&](size_t at) {
                ++runs[at];
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
            helpers);
        for (size_t at = 0; at < runs.size(); ++at)
            EXPECT_EQ(runs[at].load(), 1) << at;
        EXPECT_LE(threads.size(), helpers + 1);
        EXPECT_TRUE(threads.count(std::this_thread::get_id()));
    }
}

// With every pool thread taken (the caller may be one of them), the caller does all the work itself
// instead of waiting for a thread that will not come.
TEST(Dispatch, concurrentPerform_andAhead_finishOnTheCaller_whenThePoolIsBusy)
{
    const BusyPool busy;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn(5);
    dispatch::concurrentPerform(ranOn.size(), [&](size_t at) { ranOn[at] = std::this_thread::get_id(); });
    for (const std::thread::id &id : ranOn)
        EXPECT_EQ(id, caller);

    dispatch::Ahead<std::thread::id> ahead([] { return std::this_thread::get_id(); });
    EXPECT_EQ(ahead.take(), caller);
}

// What the work leaves to let go is let go on the thread that did the work, and only once the caller
// has its value: the caller never waits for it.
TEST(Dispatch, ahead_runsAfterwardsOnTheWorkingThread_afterHandingTheValueOver)
{
    std::promise<std::thread::id> worked;
    std::promise<void> handedOver;
    std::promise<std::pair<std::thread::id, bool>> after;
    std::shared_future<void> taken = handedOver.get_future().share();
    dispatch::Ahead<int> ahead(
        [&worked] {
            worked.set_value(std::this_thread::get_id());
            return 7;
        },
        [&after, taken] {
            // Waits for the caller: run before the hand-over, it would wait in vain and say so.
            const bool afterTake = taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            after.set_value({std::this_thread::get_id(), afterTake});
        });
    const std::thread::id worker = worked.get_future().get(); // begun on the pool
    EXPECT_EQ(ahead.take(), 7);
    handedOver.set_value();
    const auto [afterOn, afterTake] = after.get_future().get();
    EXPECT_EQ(afterOn, worker);
    EXPECT_NE(afterOn, std::this_thread::get_id());
    EXPECT_TRUE(afterTake);
}

TEST(Dispatch, ahead_givesThePoolsResult_andMayBeDroppedUntaken)
{
    std::promise<void> started;
    dispatch::Ahead<int> ahead([&started] {
        started.set_value();
        return 42;
    });
    started.get_future().wait(); // begun on the pool: take() waits for it
    EXPECT_EQ(ahead.take(), 42);

    std::atomic<int> ran{0};
    {
        dispatch::Ahead<int> dropped([&ran] { return ++ran; });
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(ran.load(), 1) << "work begun for a dropped value still runs to its end";
}
