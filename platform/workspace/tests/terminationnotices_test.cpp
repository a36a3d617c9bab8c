#include "foundation/dispatch.h"
#include "foundation/notificationcenter.h"
#include "workspace/terminationnotices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

using workspace::TerminationWatch;
using workspace::TerminationWatchMethod;

namespace workspace {

// Test listings (and so CTest's names) show the method by name, not as raw bytes.
void PrintTo(TerminationWatchMethod method, std::ostream *out)
{
    *out << (method == TerminationWatchMethod::Automatic ? "pidfd" : "procPoll");
}

} // namespace workspace

namespace {

// Runs the main loop until the condition holds or the bound passes.
bool waitUntil(const std::function<bool()> &condition, int boundMilliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > boundMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Long enough for several /proc polls and a queued main-thread post: what has not come by then
// is not coming.
void settle()
{
    waitUntil([] { return false; }, 400);
}

// A child that exits on its own once a line arrives on its input.
std::unique_ptr<QProcess> startChild()
{
    auto child = std::make_unique<QProcess>();
    child->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
    EXPECT_TRUE(child->waitForStarted(10000));
    return child;
}

void letExit(QProcess &child)
{
    child.write("\n");
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitCode(), 0);
}

bool kernelHasPidfd()
{
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
#else
    return false;
#endif
}

struct Received
{
    qint64 pid = 0;
    bool onMainThread = false;
    const void *sender = nullptr;
};

class TerminationNotices : public ::testing::TestWithParam<TerminationWatchMethod>
{
protected:
    void SetUp() override
    {
        center.addObserver(
            workspace::kDidTerminateApplicationNotification, nullptr, [this](const Notification &n) {
                received.push_back({n.userInfo.value(workspace::kApplicationProcessIdentifierKey).toInteger(),
                                    dispatch::isMainThread(), n.object});
            });
    }

    // running: whether the process still runs, so there is something to wait on.
    std::unique_ptr<TerminationWatch> watch(pid_t pid, bool running = true)
    {
        auto w = std::make_unique<TerminationWatch>(pid, &center, GetParam());
        if (GetParam() == TerminationWatchMethod::ProcPoll) {
            EXPECT_FALSE(w->usesPidfd()) << "the fallback must be the one tested";
        } else if (running && kernelHasPidfd()) {
            EXPECT_TRUE(w->usesPidfd());
        }
        return w;
    }

    NotificationCenter center;
    std::vector<Received> received;
};

} // namespace

TEST_P(TerminationNotices, childThatExits_isReportedOnceWithItsPidOnTheMainThread)
{
    auto child = startChild();
    const pid_t pid = pid_t(child->processId());
    const auto w = watch(pid);
    settle();
    EXPECT_TRUE(received.empty()) << "still running";

    letExit(*child);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].pid, pid);
    EXPECT_TRUE(received[0].onMainThread);
    EXPECT_EQ(received[0].sender, workspace::notificationSender());
}

TEST_P(TerminationNotices, unrelatedProcessExit_isNotReportedAsTheWatchedOne)
{
    auto watched = startChild();
    auto other = startChild();
    const pid_t pid = pid_t(watched->processId());
    const auto w = watch(pid);

    letExit(*other);
    settle();
    EXPECT_TRUE(received.empty());

    letExit(*watched);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].pid, pid);
}

TEST_P(TerminationNotices, processEndedBeforeTheWatch_isReportedAtOnce)
{
    // A host that quit between being found and being watched must not leave its waiter waiting.
    auto child = startChild();
    const pid_t pid = pid_t(child->processId());
    letExit(*child);
    const auto w = watch(pid, false);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].pid, pid);
}

TEST_P(TerminationNotices, destroyedWatch_postsNothing)
{
    auto child = startChild();
    auto w = watch(pid_t(child->processId()));
    w.reset();
    letExit(*child);
    settle();
    EXPECT_TRUE(received.empty());

    // Nor one already queued for the main thread when the watch goes.
    auto ended = startChild();
    const pid_t pid = pid_t(ended->processId());
    letExit(*ended);
    auto late = watch(pid, false);
    late.reset();
    settle();
    EXPECT_TRUE(received.empty());
}

INSTANTIATE_TEST_SUITE_P(Methods, TerminationNotices,
                         ::testing::Values(TerminationWatchMethod::Automatic,
                                           TerminationWatchMethod::ProcPoll),
                         [](const ::testing::TestParamInfo<TerminationWatchMethod> &info) {
                             return info.param == TerminationWatchMethod::Automatic ? "pidfd" : "procPoll";
                         });
