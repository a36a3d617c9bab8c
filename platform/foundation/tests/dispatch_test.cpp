#include "foundation/dispatch.h"
#include "foundation/notificationcenter.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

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
