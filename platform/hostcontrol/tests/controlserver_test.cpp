/*
 * Tests the control socket from both ends, and the private folder it lives in. Server and test
 * share one thread, so client calls run on a second thread or in a forked child while the test
 * thread keeps processing events. The tests that need a second user fork a child or give a folder
 * away as user 65534, and are skipped unless run as root. Children report through their exit
 * status, because a failed expectation inside them would not reach the parent.
 */
#include "foundation/standardpaths.h"
#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"
#include "hostcontrol/controlserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a blocking client call on another thread while this thread serves the socket.
template<typename F> auto whileServing(F call)
{
    // The server answers only from this thread's event loop, so waiting on the future without a
    // time limit would leave the client without a reply. The 1 ms wait alternates with processing
    // events until the call is done.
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
    // In Qt's permission flags the last two hex digits are the group's and the others' rights, so
    // the mask 0x0077 must find nothing.
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, 0)
        << "the folder is the user's alone";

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
        // Both requests go out in one write, so the server has to split them itself. The first is
        // valid JSON but an array, which is refused just as broken text would be.
        socket.write("[1, 2]\n{\"command\":\"second\"}\n");
        // The two replies may come together or apart, so lines are collected until there are two
        // or 5 s pass without new data.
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
        // There is no newline among these 1052672 bytes, so the server never sees a complete line
        // and only its size limit can end the connection.
        socket.write(QByteArray(hostcontrol::kMaxRequestBytes + 4096, 'x'));
        socket.waitForBytesWritten(5000);
        // The cut can come while the bytes are still being written. The state is looked at first
        // because waitForDisconnected gives false on a socket that is already unconnected.
        return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(5000);
    });
    EXPECT_TRUE(closed);
}

TEST(ControlServer, hostThatIsGone_givesNoReply)
{
    QString error;
    // Linux process ids end at 4194304, so no host can have a socket under this number.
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
    // Connecting to a local socket needs write permission on its file, besides passage through the
    // folders.
    chmod(file.constData(), 0777);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child gives up its group before its user, as it could no longer change the group once it
    // had stopped being root.
    if (child == 0) {
        // Only system calls here: the parent has threads.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and its last byte is never written, so the path stays
        // terminated even if it is cut.
        std::strncpy(address.sun_path, file.constData(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(4);
        const char request[] = "{\"command\":\"state\"}\n";
        // A peer already cut off makes a plain write raise SIGPIPE, which would end the child
        // by the signal instead of the exit status the test reads.
        if (send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0)
            _exit(0); // cut off already
        pollfd p{fd, POLLIN, 0};
        char byte;
        // A hang-up also makes poll return 1, but read then gives no byte. Only a byte really
        // received counts as an answer; silence for 5 s counts as none.
        const bool answered = poll(&p, 1, 5000) == 1 && read(fd, &byte, 1) == 1;
        _exit(answered ? 1 : 0);
    }
    int status = 0;
    // A blocking waitpid would stop the event loop, and the server could then neither accept nor
    // refuse the child it is being tested with.
    while (waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The folders are private again: a host refuses a socket folder others may enter.
    folder = QFileInfo(path).dir();
    // Only the socket folder and the runtime folder are put back to 0700; the temporary root above
    // them stays open.
    for (int up = 0; up < 2; ++up) {
        chmod(QFile::encodeName(folder.path()).constData(), 0700);
        folder.cdUp();
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: no other user, 4: could not connect";
}

TEST(SocketFolder, onlyAFolderOfTheUsersAlone_isUsed)
{
    const QString root = QDir::home().filePath(QStringLiteral("folders"));
    const struct
    {
        const char *name;
        // Puts something at the path before the call. The group case sets its mode with chmod
        // after mkdir, because the umask could strip the group's bits from the mode given to
        // mkdir.
        std::function<void(const QByteArray &)> prepare;
        // Whether privateFolder must give the path back; otherwise it must give an empty string.
        bool used;
    } cases[] = {
        {"missing", [](const QByteArray &) {}, true},
        {"made earlier by the user", [](const QByteArray &p) { mkdir(p.constData(), 0700); }, true},
        {"open to the group",
         [](const QByteArray &p) { mkdir(p.constData(), 0700), chmod(p.constData(), 0750); }, false},
        {"a link to a private folder",
         [&](const QByteArray &p) {
             // The link's target is private in itself, so a refusal can only be due to the link.
             const QByteArray real = p + "-real";
             mkdir(real.constData(), 0700);
             symlink(real.constData(), p.constData());
         },
         false},
        {"a file",
         [](const QByteArray &p) {
             QFile f(QFile::decodeName(p));
             f.open(QIODevice::WriteOnly);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty root, or the folder left by the case before would decide
        // the result.
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root));
        const QString path = root + QStringLiteral("/private");
        c.prepare(QFile::encodeName(path));
        EXPECT_EQ(standardpaths::privateFolder(path), c.used ? path : QString());
        if (c.used) {
            struct stat st
            {
            };
            // lstat looks at the entry itself and would not follow a link. The mask 07777 also
            // covers the set-id and sticky bits, so the mode has to be exactly 0700.
            ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
}

TEST(SocketFolder, folderMadeByAnotherUser_isRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // Another user got there first, with the mode the host would have given it.
    const QString runtime = standardpaths::runtime();
    ASSERT_FALSE(runtime.isEmpty());
    const QString folder = runtime + QStringLiteral("/tintora-standin-host");
    // An earlier test may have left the folder behind, and mkdir fails on one that exists.
    QDir(folder).removeRecursively();
    ASSERT_EQ(mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);

    EXPECT_TRUE(hostcontrol::ensureSocketFolder().isEmpty());
    EXPECT_TRUE(standardpaths::privateFolder(folder).isEmpty());
    QDir(folder).removeRecursively();
    // With the foreign folder gone the same call succeeds, which ties the refusal above to that
    // folder and not to the runtime folder.
    EXPECT_FALSE(hostcontrol::ensureSocketFolder().isEmpty());
}

TEST(ControlClient, serverOfAnotherUser_isNotBelieved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "serving as another user needs root";
    // A folder the other user may write, outside the private runtime folder.
    char folder[] = "/tmp/tintora-peer-XXXXXX";
    // mkdtemp writes the final name into the array and makes the folder 0700, so the other user
    // can bind a socket in it only after the chmod.
    ASSERT_NE(mkdtemp(folder), nullptr);
    chmod(folder, 0777);
    const QByteArray path = QByteArray(folder) + "/host.sock";
    // The child writes a byte into this pipe once it listens; without that the client could try to
    // connect before the socket exists.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the parent has threads.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 1) != 0)
            _exit(4);
        (void)write(ready[1], "r", 1);
        const int peer = accept(fd, nullptr, nullptr);
        // Sent without reading a request, so a client that did not check the user would find a
        // believable success waiting.
        const char reply[] = "{\"ok\":true,\"saved\":true}\n";
        (void)write(peer, reply, sizeof reply - 1);
        pollfd p{peer, POLLIN, 0};
        poll(&p, 1, 5000); // until the client hangs up
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that exits early makes the read
    // below return 0 instead of blocking for good.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's server did not start";
    close(ready[0]);

    QString error;
    const std::optional<QJsonObject> reply = controlclient::request(
        QFile::decodeName(path), {{QStringLiteral("command"), QStringLiteral("save")}}, 5000, &error);
    EXPECT_FALSE(reply);
    EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();

    int status = 0;
    // A plain wait will do here, since the parent serves nothing and the client's socket was
    // closed when request() returned, which ends the child's poll.
    waitpid(child, &status, 0);
    QDir(QFile::decodeName(folder)).removeRecursively();
}
