/*
 * Exercises the control server and client over real local sockets within one process. The server
 * needs this thread's event loop, so blocking clients run on a second thread, or in a forked
 * child, while the main thread keeps processing events. The cases cover a normal reply, malformed
 * and oversized requests, a host that does not exist and a peer with another user id.
 */
#include "control/controlclient.h"
#include "control/controlprotocol.h"
#include "control/controlserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <future>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a blocking client call on another thread while this thread serves the socket.
template<typename F>
auto whileServing(F call)
{
    // The async policy is required: a deferred call would never become ready and the loop below
    // would not end.
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

// Sends the command back, so a test can tell which request a reply belongs to.
QJsonObject echo(const QJsonObject &request)
{
    return hostcontrol::okReply({{QStringLiteral("echo"), request.value(QStringLiteral("command"))}});
}

} // namespace

TEST(ControlServer, request_getsTheHandlersReply)
{
    ControlServer server(echo);
    ASSERT_FALSE(hostcontrol::ensureSocketFolder().isEmpty());
    const QString path = hostcontrol::socketPath(QCoreApplication::applicationPid());
    ASSERT_TRUE(server.listen(path));
    // In Qt's permission flags the two low hex digits are the group's and others' rights, so the
    // mask must find none of them set.
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, 0) << "the folder is the user's alone";

    const std::optional<QJsonObject> reply = whileServing([&] {
        return controlclient::request(path, {{QStringLiteral("command"), QStringLiteral("state")}});
    });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(reply->value(QStringLiteral("echo")).toString(), QStringLiteral("state"));
}

TEST(ControlServer, badRequests_areAnsweredOrCut)
{
    ControlServer server(echo);
    hostcontrol::ensureSocketFolder();
    const QString path = hostcontrol::socketPath(QCoreApplication::applicationPid());
    ASSERT_TRUE(server.listen(path));

    // A line that is no JSON object gets an error reply and the connection stays usable.
    const QList<QByteArray> replies = whileServing([&] {
        QList<QByteArray> lines;
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(5000))
            return lines;
        // Both requests go out in one write, so the server must split them at the newline. The
        // first is valid JSON but an array, not an object.
        socket.write("[1, 2]\n{\"command\":\"second\"}\n");
        // Both replies may arrive together or apart: the inner loop takes every whole line, the
        // outer one waits for more.
        while (lines.size() < 2 && socket.waitForReadyRead(5000)) {
            while (socket.canReadLine())
                lines.append(socket.readLine());
        }
        return lines;
    });
    ASSERT_EQ(replies.size(), 2);
    EXPECT_TRUE(replies[0].contains("\"ok\":false"));
    EXPECT_TRUE(replies[1].contains("second"));

    // A request longer than any the host takes ends the connection.
    const bool closed = whileServing([&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(5000))
            return false;
        // There is no newline, so the server has to cut the connection on length alone, without
        // waiting for a complete line.
        socket.write(QByteArray(hostcontrol::kMaxRequestBytes + 4096, 'x'));
        socket.waitForBytesWritten(5000);
        // The disconnect may already have been noticed during the write, and waitForDisconnected
        // would then return false, so the state is checked first.
        return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(5000);
    });
    EXPECT_TRUE(closed);
}

TEST(ControlServer, hostThatIsGone_givesNoReply)
{
    QString error;
    // The pid lies above the largest Linux allows, so no running host can own this socket.
    EXPECT_FALSE(controlclient::request(hostcontrol::socketPath(999999999), {}, 500, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ControlServer, peerOfAnotherUser_isCutOffUnanswered)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    ControlServer server(echo);
    hostcontrol::ensureSocketFolder();
    const QString path = hostcontrol::socketPath(QCoreApplication::applicationPid());
    ASSERT_TRUE(server.listen(path));
    // Open the way through the file system, so only the server's own check stands.
    const QByteArray file = QFile::encodeName(path);
    QDir folder = QFileInfo(path).dir();
    for (int up = 0; up < 3; ++up) { // the socket folder, the runtime folder, the test's temporary root
        chmod(QFile::encodeName(folder.path()).constData(), 0777);
        folder.cdUp();
    }
    chmod(file.constData(), 0777);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child gives up its group before its user, because after setuid it would lack the right
    // to change the group.
    if (child == 0) {
        // Only system calls here: the parent has threads.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, file.constData(), sizeof address.sun_path - 1);
        // Connecting proves nothing about acceptance: the kernel completes it from the listen
        // queue before the server looks at the peer.
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(4);
        const char request[] = "{\"command\":\"state\"}\n";
        if (write(fd, request, sizeof request - 1) < 0)
            _exit(0); // cut off already
        pollfd p{fd, POLLIN, 0};
        char byte;
        // A hangup also wakes poll, but read then returns 0, so only a byte that really arrives
        // counts as an answer.
        const bool answered = poll(&p, 1, 5000) == 1 && read(fd, &byte, 1) == 1;
        _exit(answered ? 1 : 0);
    }
    int status = 0;
    // Waiting must not block, since the server runs on this thread. An unserved child would time
    // out in poll and exit with 0, passing the test without any check by the server.
    while (waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: no other user, 4: could not connect";
}
