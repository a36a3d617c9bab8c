#include "control/controlclient.h"
#include "control/controlprotocol.h"
#include "control/controlserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <future>

namespace {

// Runs a blocking client call on another thread while this thread serves the socket.
template<typename F>
auto whileServing(F call)
{
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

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
        socket.write("[1, 2]\n{\"command\":\"second\"}\n");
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
        socket.write(QByteArray(hostcontrol::kMaxRequestBytes + 4096, 'x'));
        socket.waitForBytesWritten(5000);
        return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(5000);
    });
    EXPECT_TRUE(closed);
}

TEST(ControlServer, hostThatIsGone_givesNoReply)
{
    QString error;
    EXPECT_FALSE(controlclient::request(hostcontrol::socketPath(999999999), {}, 500, &error));
    EXPECT_FALSE(error.isEmpty());
}
