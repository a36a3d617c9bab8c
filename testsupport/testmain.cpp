// Shared main of every test executable: each process gets its own HOME and XDG folders in a
// temporary folder, so no test reads or writes the real home, and a recording modal responder.
// Before every test case the folders are emptied, the environment is put back as main set it, the
// modal responder forgets its answers and the registered resets run, so a case sees the same
// start whether it runs alone, first, or after any other case of the binary.
#include "modalresponder.h"
#include "testisolation.h"
#include "workspace/runningapps.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testsupport {

namespace {

std::mutex g_resetsMutex;

std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

int addTestReset(std::function<void()> reset)
{
    std::lock_guard lock(g_resetsMutex);
    resets().push_back(std::move(reset));
    return int(resets().size());
}

namespace {

// Ends a child of runInFreshProcess with its result. The parent shows only the child's standard
// error, so the failures are repeated there; no exit handlers run, as the child's statics may hold
// threads and watches of the run.
[[noreturn]] void exitWithCaseResult()
{
    const testing::TestResult *result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int index = 0; index < result->total_part_count(); ++index) {
        const testing::TestPartResult &part = result->GetTestPartResult(index);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
    std::fflush(nullptr);
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

} // namespace

void runInFreshProcess(const std::function<void()> &body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            exitWithCaseResult();
        },
        testing::ExitedWithCode(0), "");
}

} // namespace testsupport

namespace {

std::map<std::string, std::string> environmentNow()
{
    std::map<std::string, std::string> vars;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            vars.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return vars;
}

// The children of this process that live in a session of their own: applications a case opened
// detached, and what those opened in turn. This process is the reaper of its orphaned descendants
// (main makes it one), so they become its children as soon as their starters leave, before they
// have run anything of their own.
std::vector<pid_t> detachedChildren()
{
    const pid_t self = ::getpid();
    const pid_t session = ::getsid(0);
    std::vector<pid_t> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char line[1024];
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, line, sizeof line - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        line[n] = '\0';
        // "pid (comm) state ppid pgrp session ...": the comm may hold spaces and parentheses.
        const char *close = std::strrchr(line, ')');
        char state = 0;
        long parent = 0, group = 0, itsSession = 0;
        if (close && std::sscanf(close + 1, " %c %ld %ld %ld", &state, &parent, &group, &itsSession) == 4 &&
            parent == self && itsSession != session)
            found.push_back(pid_t(std::strtol(entry->d_name, nullptr, 10)));
    }
    ::closedir(proc);
    return found;
}

// Ends every process a case started detached and left running, with what it started in turn (they
// come to this process as their parents end), and reaps them: a helper caught between its start
// and its exec is no helper yet to any scan, and one left running would hold the run's output
// open until the test's time ran out.
void endDetachedChildren()
{
    for (int round = 0; round < 50; ++round) {
        const std::vector<pid_t> children = detachedChildren();
        if (children.empty())
            return;
        for (const pid_t child : children)
            ::kill(child, SIGKILL);
        for (const pid_t child : children) {
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

// Start-up installs and opens the helper application: whatever a case left running from this run's
// folders is ended, so no helper outlives its test.
void endHelpersStartedBelow(const QString &root)
{
    const QString prefix = QDir(root).canonicalPath() + QLatin1Char('/');
    for (const workspace::RunningApplication &app : workspace::runningApplicationsWithBundleIdentifier(
             QStringLiteral("veltrosa.helper.Tintora-Helper"))) {
        if (app.executablePath.startsWith(prefix))
            workspace::forceTerminate(app, 5000);
    }
}

class Isolation final : public testing::EmptyTestEventListener
{
public:
    // folders: below root, emptied in order and made again.
    Isolation(QString root, QStringList folders)
        : m_root(std::move(root)), m_folders(std::move(folders)), m_environment(environmentNow())
    {}

    void OnTestEnd(const testing::TestInfo &) override
    {
        endHelpersStartedBelow(m_root);
        endDetachedChildren();
    }

    void OnTestStart(const testing::TestInfo &) override
    {
        restoreEnvironment();
        for (const QString &folder : m_folders)
            QDir(m_root + QLatin1Char('/') + folder).removeRecursively();
        for (const QString &folder : m_folders)
            QDir().mkpath(m_root + QLatin1Char('/') + folder);
        QFile::setPermissions(m_root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        testsupport::ModalResponder::current().reset();
        std::vector<std::function<void()>> list;
        {
            std::lock_guard lock(testsupport::g_resetsMutex);
            list = testsupport::resets();
        }
        for (const auto &reset : list)
            reset();
    }

private:
    void restoreEnvironment() const
    {
        for (const auto &[name, value] : environmentNow()) {
            if (!m_environment.count(name))
                unsetenv(name.c_str());
        }
        for (const auto &[name, value] : m_environment)
            setenv(name.c_str(), value.c_str(), 1);
    }

    const QString m_root;
    const QStringList m_folders;
    const std::map<std::string, std::string> m_environment;
};

} // namespace

int main(int argc, char **argv)
{
    // What the cases open detached comes back to this process when its starter leaves, rather than
    // to the system's first process, so it ends with its case (and with this process, were that
    // killed: a runner ends a test's descendants).
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tintora-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QByteArray base = QFile::encodeName(root.path());
    const auto setDir = [&](const char *var, const char *sub) {
        const QByteArray path = base + "/" + sub;
        QDir().mkpath(QString::fromLocal8Bit(path));
        setenv(var, path.constData(), 1);
    };
    setDir("HOME", "home");
    setDir("XDG_DATA_HOME", "home/.local/share");
    setDir("XDG_CONFIG_HOME", "home/.config");
    setDir("XDG_CACHE_HOME", "home/.cache");
    setDir("XDG_RUNTIME_DIR", "runtime");
    setDir("TINTORA_APPLICATIONS_DIR", "Applications");
    setDir("TMPDIR", "tmp");
    // No test waits for the installer's pauses, and each binary sees only the applications it
    // started itself, not those of binaries running beside it.
    setenv("TINTORA_INSTALL_PAUSE_MS", "0", 1);
    setenv("TINTORA_PROCESS_SCOPE", QFile::encodeName(QDir(root.path()).canonicalPath()).constData(), 1);
    chmod((base + "/runtime").constData(), 0700);
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_TEST_BUNDLE_DIR, 1);
    // Host installations copy the built stand-in host program, which lies far from the tests.
    if (!qEnvironmentVariableIsSet("TINTORA_STANDIN_HOST"))
        setenv("TINTORA_STANDIN_HOST", TINTORA_TEST_STANDIN_HOST, 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    testsupport::ModalResponder responder;
    testsupport::ModalResponder::install(&responder);

    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Isolation(
        root.path(), {QStringLiteral("home"), QStringLiteral("runtime"), QStringLiteral("Applications"),
                      QStringLiteral("tmp"), QStringLiteral("home/.local/share"),
                      QStringLiteral("home/.config"), QStringLiteral("home/.cache")}));
    const int status = RUN_ALL_TESTS();
    endDetachedChildren();
    return status;
}
