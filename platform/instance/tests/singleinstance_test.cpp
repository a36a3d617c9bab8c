#include "foundation/standardpaths.h"
#include "instance/singleinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("program");

// Runs the event loop until the condition holds; the deadline only keeps a broken case from hanging.
bool runUntil(const std::function<bool()> &condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

struct Received
{
    explicit Received(SingleInstance &instance)
    {
        QObject::connect(&instance, &SingleInstance::argumentsReceived,
                         [this](const QStringList &arguments) { lists.push_back(arguments); });
    }
    std::vector<QStringList> lists;
};

// Sends raw bytes as a start of another program might, and gives back what came back before the
// instance ended the connection.
QByteArray exchange(const QString &socketPath, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return "(no connection)";
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    QByteArray answer;
    runUntil([&] {
        answer += socket.readAll();
        return socket.state() == QLocalSocket::UnconnectedState;
    });
    return answer + socket.readAll();
}

} // namespace

TEST(SingleInstance, secondStart_handsItsArgumentsToTheFirst_andIsDone)
{
    const QString folder = standardpaths::runtime();
    ASSERT_FALSE(folder.isEmpty());
    SingleInstance first(folder, kName);
    ASSERT_EQ(first.start({}), SingleInstance::Start::Primary);
    EXPECT_EQ(SingleInstance::primary(), &first);
    Received received(first);

    // The second start waits for the answer, which the first gives from its event loop: it runs on
    // a thread of its own here, as it would in a process of its own.
    const QStringList arguments{"/p/A B.logicx", "/p/caf\u00e9.logicx", "--flag=\"x\""};
    SingleInstance::Start outcome = SingleInstance::Start::Primary;
    std::thread second([&] { outcome = SingleInstance(folder, kName).start(arguments); });
    ASSERT_TRUE(runUntil([&] { return !received.lists.empty(); }));
    second.join();
    EXPECT_EQ(outcome, SingleInstance::Start::HandedOver);
    EXPECT_EQ(received.lists.at(0), arguments);
    EXPECT_EQ(SingleInstance::primary(), &first) << "the second start never took the place";
}

TEST(SingleInstance, aLoneStart_isPrimary_andHandsNothingOver)
{
    SingleInstance lone(standardpaths::runtime(), kName);
    EXPECT_FALSE(lone.handOver({"/p/a.logicx"}));
    EXPECT_EQ(lone.start({"/p/a.logicx"}), SingleInstance::Start::Primary);
    EXPECT_TRUE(QFile::exists(SingleInstance::lockFilePath(standardpaths::runtime(), kName)));
    // Without a private folder there is nothing to hold one instance with; every start runs.
    EXPECT_EQ(SingleInstance(QString(), kName).start({}), SingleInstance::Start::Primary);
}

TEST(SingleInstance, aLockLeftByAnEndedProcess_doesNotKeepTheNextStartOut)
{
    // What a crashed instance leaves: its lock, naming a process that is gone, and its socket file.
    QByteArray contents;
    {
        QLockFile held(SingleInstance::lockFilePath(standardpaths::runtime(), kName));
        ASSERT_TRUE(held.tryLock(0));
        QFile file(SingleInstance::lockFilePath(standardpaths::runtime(), kName));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    contents.replace(0, contents.indexOf('\n'), QByteArray::number(ended));
    QFile lock(SingleInstance::lockFilePath(standardpaths::runtime(), kName));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(contents);
    lock.close();

    SingleInstance next(standardpaths::runtime(), kName);
    EXPECT_EQ(next.start({}), SingleInstance::Start::Primary);
    Received received(next);
    std::thread later([] { (void)SingleInstance(standardpaths::runtime(), kName).handOver({"x"}); });
    EXPECT_TRUE(runUntil([&] { return !received.lists.empty(); })) << "and it listens";
    later.join();
}

TEST(SingleInstance, releasedPlace_isTakenByTheNextProcess)
{
    SingleInstance old(standardpaths::runtime(), kName);
    ASSERT_TRUE(old.becomePrimary());
    SingleInstance relaunched(standardpaths::runtime(), kName);
    EXPECT_FALSE(relaunched.becomePrimary());
    old.release();
    EXPECT_EQ(SingleInstance::primary(), nullptr);
    EXPECT_TRUE(relaunched.becomePrimary());
    EXPECT_EQ(SingleInstance::primary(), &relaunched);
}

TEST(SingleInstance, messagesThatAreNoListOfTexts_areRefusedUnanswered)
{
    SingleInstance first(standardpaths::runtime(), kName);
    ASSERT_TRUE(first.becomePrimary());
    Received received(first);
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"an object", "{\"not\": \"a list\"}\n"},
        {"a number among the texts", "[\"/p/a.logicx\", 7]\n"},
        {"a nested list", "[[\"/p/a.logicx\"]]\n"},
        {"a NUL inside a text", "[\"/p/a.logicx\\u0000/etc/passwd\"]\n"},
        {"broken JSON", "[\"/p/a.logicx\"\n"},
        {"no JSON at all", "\x01\x02\xff\n"},
        {"a line beyond the bound", "[\"" + QByteArray(2 << 20, 'a') + "\"]\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exchange(first.socketPath(), c.bytes), QByteArray());
    }
    // A well-formed message after them is still taken.
    EXPECT_EQ(exchange(first.socketPath(), "[\"/p/a.logicx\"]\n"), "ok\n");
    ASSERT_TRUE(runUntil([&] { return !received.lists.empty(); }));
    EXPECT_EQ(received.lists, (std::vector<QStringList>{{"/p/a.logicx"}}));
}

TEST(SingleInstance, aConnectionThatSaysNothing_isClosed)
{
    SingleInstance first(standardpaths::runtime(), kName);
    ASSERT_TRUE(first.becomePrimary());
    QLocalSocket silent;
    silent.connectToServer(first.socketPath());
    ASSERT_TRUE(silent.waitForConnected(2000));
    silent.write("[\"half a line");
    EXPECT_TRUE(runUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; }, 20000));
}

TEST(SingleInstance, anotherUsersProcess_isRefusedEvenWhereTheSocketLetsItIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    SingleInstance first(standardpaths::runtime(), kName);
    ASSERT_TRUE(first.becomePrimary());
    Received received(first);
    // Open the folder and the socket to everyone, as a mistaken set-up would (the test's own
    // temporary root is made passable for the time of the case).
    const QByteArray root = QFile::encodeName(QFileInfo(standardpaths::runtime()).absolutePath());
    ASSERT_EQ(::chmod(root.constData(), 0711), 0);
    const auto closeRoot = qScopeGuard([&] { ::chmod(root.constData(), 0700); });
    ASSERT_EQ(::chmod(QFile::encodeName(standardpaths::runtime()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first.socketPath()).constData(), 0777), 0);

    const QByteArray path = QFile::encodeName(first.socketPath());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the parent's threads are not in this process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(),
                    std::min<size_t>(path.size(), sizeof address.sun_path - 1));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(3);
        const char message[] = "[\"/p/a.logicx\"]\n";
        if (::write(fd, message, sizeof message - 1) != ssize_t(sizeof message - 1))
            ::_exit(4);
        char answer[8];
        const ssize_t got = ::read(fd, answer, sizeof answer);
        ::_exit(got <= 0 ? 0 : 5); // closed (or reset) unanswered
    }
    int status = 0;
    bool ended = false;
    ASSERT_TRUE(runUntil([&] { return ended = ended || ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's process connected and got no answer";
    // Whatever it sent never reached the program.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.lists.empty());
}
