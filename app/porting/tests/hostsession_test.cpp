// Saving and quitting a host: through a real stand-in host (its control socket takes the activation
// and the save keystroke, the quit request is a signal) with a clock moved by hand, and over
// recorded services where the host must outlive its force.
#include "hostsession.h"
#include "testsupport/manualclock.h"
#include "testsupport/recordedhosts.h"
#include "testsupport/songhost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::ManualClock;
using Ending = HostSession::Ending;

namespace {

// One done call, remembered.
struct Outcome
{
    int calls = 0;
    std::optional<Ending> ending;
    QString failure;

    std::function<void(Result<Ending>)> handler()
    {
        return [this](Result<Ending> result) {
            ++calls;
            if (result)
                ending = *result;
            else
                failure = result.error();
        };
    }
};

// A generated host with a saved song open, started as the user starts it, and a session over the
// platform's own services with a clock the test moves.
class HostSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_song.start(QStringLiteral("12.0.1"), QStringLiteral("Session")));
        m_host = &m_song.process();
        m_document = m_song.document();
        m_running = m_song.running();
        ASSERT_EQ(m_running.pid, m_song.pid());
        HostSession::Services services = HostSession::platformServices();
        services.clock = &m_clock;
        m_session = std::make_unique<HostSession>(services);
    }

    qint64 state(const char *field) { return m_song.state(field); }

    void holdQuit()
    {
        ASSERT_TRUE(m_host->request(QStringLiteral("holdQuit"), {{QStringLiteral("hold"), true}}));
    }

    // The quit request is a signal: it is in once the held host has counted it (each look is a
    // round trip over the socket).
    bool quitRequestArrived()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (state("ignoredQuits") >= 1)
                return true;
        }
        return false;
    }

    // Moves the clock on in poll steps, as long as the session has work on it.
    void advanceInPolls(int milliseconds)
    {
        for (int moved = 0; moved < milliseconds; moved += HostSession::kPolicy.pollMs)
            m_clock.advance(HostSession::kPolicy.pollMs / 1000.0);
    }

    testsupport::SongHost m_song;
    ManualClock m_clock;
    QString m_document;
    HostProcess *m_host = nullptr;
    workspace::RunningApplication m_running;
    std::unique_ptr<HostSession> m_session;
};

} // namespace

TEST_F(HostSessionTest, hostInTheBackground_isBroughtForwardThenSavedAndQuitAfterHalfASecond)
{
    QFile::remove(m_document);
    Outcome outcome;
    m_session->saveAndQuit(m_running, outcome.handler());
    EXPECT_EQ(state("activations"), 1);
    m_clock.advance(0.499);
    EXPECT_EQ(state("saves"), 0);
    EXPECT_FALSE(QFileInfo::exists(m_document));

    m_clock.advance(0.001);
    ASSERT_TRUE(m_host->waitForExit(10000)); // saved, then quit when asked
    EXPECT_TRUE(QFileInfo::exists(m_document));
    EXPECT_EQ(m_host->exitStatus(), QProcess::NormalExit);
    m_clock.advance(0.25); // noticed at the latest at the next look
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.ending, Ending::Quit);
}

TEST_F(HostSessionTest, hostInFront_isSavedAtOnceWithoutBeingBroughtForwardAgain)
{
    ASSERT_TRUE(m_host->request(QStringLiteral("activate")));
    holdQuit(); // so it still answers afterwards
    QFile::remove(m_document);
    bool asked = false;
    m_session->saveAndRequestQuit(m_running, [&] { asked = true; });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFileInfo::exists(m_document));
    EXPECT_EQ(state("saves"), 1);
    EXPECT_EQ(state("activations"), 1); // the test's own
    EXPECT_TRUE(quitRequestArrived());
    EXPECT_EQ(m_clock.pendingCount(), 0u);
}

TEST_F(HostSessionTest, hostHoldingItsQuit_isEndedByForceAfterFiveSeconds)
{
    holdQuit();
    Outcome outcome;
    m_session->saveAndQuit(m_running, outcome.handler());
    m_clock.advance(0.5);
    ASSERT_TRUE(quitRequestArrived());
    EXPECT_EQ(state("saves"), 1);

    advanceInPolls(HostSession::kPolicy.quitMs - HostSession::kPolicy.pollMs);
    EXPECT_TRUE(m_host->isRunning()); // 4.75 s: still given time
    advanceInPolls(HostSession::kPolicy.pollMs);
    ASSERT_TRUE(m_host->waitForExit(10000));
    EXPECT_EQ(m_host->exitStatus(), QProcess::CrashExit); // killed, not quit
    m_clock.advance(0.25);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.ending, Ending::Forced);
}

// The Colorize run's user may be answering the host's save dialog: the host is asked, never forced.
TEST_F(HostSessionTest, askingAlone_neverForcesAHostThatHoldsItsQuit)
{
    holdQuit();
    int asked = 0;
    m_session->saveAndRequestQuit(m_running, [&] { ++asked; });
    m_clock.advance(0.5);
    ASSERT_TRUE(quitRequestArrived());
    EXPECT_EQ(asked, 1);
    m_clock.advance(60);
    EXPECT_EQ(m_clock.pendingCount(), 0u);
    EXPECT_EQ(state("ignoredQuits"), 1); // it still answers: nothing ended it
}

// A host that outlives its force: given 5 s after the quit request and 3 s after the force, then a
// failure, once.
TEST(HostSessionPolicy, hostOutlivingItsForce_isAFailureThreeSecondsLater)
{
    testsupport::RecordedHosts hosts;
    hosts.hosts = {testsupport::RecordedHosts::host(42, QStringLiteral("/Applications/Host.app"))};
    hosts.holdQuit = true;
    hosts.survivesForce = true;
    HostSession session(hosts.services());
    Outcome outcome;
    session.saveAndQuit(hosts.hosts.front(), outcome.handler());
    EXPECT_EQ(hosts.calls, QStringList{"activate 42"});
    hosts.clock.advance(5.49);
    EXPECT_EQ(hosts.calls, (QStringList{"activate 42", "save 42", "quit 42"}));
    hosts.clock.advance(0.01);
    EXPECT_EQ(hosts.calls.last(), QStringLiteral("force 42"));
    EXPECT_DOUBLE_EQ(hosts.forcedAt, 5.5);
    hosts.clock.advance(2.99);
    EXPECT_EQ(outcome.calls, 0);
    hosts.clock.advance(0.01);
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ending);
    EXPECT_EQ(outcome.failure, QStringLiteral("Logic Pro could not be quit."));
    hosts.clock.advance(60);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(hosts.calls.size(), 4);
}

TEST(HostSessionPolicy, goneSession_dropsItsPendingSteps)
{
    testsupport::RecordedHosts hosts;
    hosts.hosts = {testsupport::RecordedHosts::host(42, QStringLiteral("/Applications/Host.app"))};
    auto session = std::make_unique<HostSession>(hosts.services());
    Outcome outcome;
    session->saveAndQuit(hosts.hosts.front(), outcome.handler());
    session.reset();
    hosts.clock.advance(60);
    EXPECT_EQ(hosts.calls, QStringList{"activate 42"});
    EXPECT_EQ(outcome.calls, 0);
}
