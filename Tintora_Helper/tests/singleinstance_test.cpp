/*
 * Plays both sides of the single-instance handshake inside one process. The instance that becomes
 * primary listens on a local socket, and a later one that shares its runtime folder hands over its
 * list of documents, which the first reports through a signal.
 */
#include "foundation/standardpaths.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until the condition holds; the deadline only keeps a broken case from hanging.
bool runUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(10000);
    // Both ends live on this thread, so the first instance can read what was sent only while
    // events are processed here.
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

TEST(SingleInstance, secondInstance_handsItsDocumentsToTheFirst)
{
    const QString folder = standardpaths::runtime();
    ASSERT_FALSE(folder.isEmpty());
    SingleInstance first(folder);
    ASSERT_TRUE(first.becomePrimary());
    std::vector<QStringList> received;
    QObject::connect(&first, &SingleInstance::documentsReceived,
                     [&](const QStringList &documents) { received.push_back(documents); });

    SingleInstance second(folder);
    EXPECT_FALSE(second.becomePrimary());
    // The space and the accented letter must survive the trip through the socket unchanged.
    const QStringList documents{"/p/A B.logicx", "/p/caf\u00e9.logicx"};
    ASSERT_TRUE(second.handOver(documents));
    ASSERT_TRUE(runUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.at(0), documents);
}

TEST(SingleInstance, handOver_failsWithoutARunningInstance)
{
    // becomePrimary is not called, so nobody listens on the socket and the hand-over has to report
    // failure.
    SingleInstance lone(standardpaths::runtime());
    EXPECT_FALSE(lone.handOver({"/p/a.logicx"}));
}

TEST(SingleInstance, malformedMessage_isIgnored)
{
    const QString folder = standardpaths::runtime();
    SingleInstance first(folder);
    ASSERT_TRUE(first.becomePrimary());
    int received = 0;
    QObject::connect(&first, &SingleInstance::documentsReceived, [&] { ++received; });
    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Well-formed JSON, but an object where a list is expected; the newline completes the message.
    socket.write("{\"not\": \"a list\"}\n");
    ASSERT_TRUE(socket.waitForBytesWritten(2000));
    // The instance ends the connection once it has read the line.
    ASSERT_TRUE(runUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(received, 0);
}
