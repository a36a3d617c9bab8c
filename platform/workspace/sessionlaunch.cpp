#include "sessionlaunch.h"

#include "foundation/bundle.h"
#include "foundation/bundlecodefile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcSessionLaunch, "tintora.workspace.launch")

namespace workspace {

namespace {

std::vector<char *> pointers(std::vector<QByteArray> &strings)
{
    std::vector<char *> result;
    for (QByteArray &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

std::optional<pid_t> launchInNewSession(const SessionLaunch &launch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : launch.removedVariables)
        environment.remove(name);
    for (const QString &entry : launch.extraEnvironment) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return openBundleInNewSession(launch.bundlePath, launch.arguments, environment);
}

std::optional<pid_t> openBundleInNewSession(const QString &bundlePath, const QStringList &arguments,
                                            const QProcessEnvironment &environment)
{
    const std::optional<Bundle> bundle = Bundle::fromPath(bundlePath);
    if (!bundle)
        return std::nullopt;
    // The program run is the file the executable's name really leads to, and only when that lies
    // inside the bundle; it keeps the name the bundle gives it.
    const Result<BundleCodeFile> code = BundleCodeFile::open(
        bundle->bundlePath(), QStringLiteral("MacOS"),
        bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString());
    if (!code) {
        qCWarning(lcSessionLaunch).noquote() << "Not started:" << code.error();
        return std::nullopt;
    }
    const QByteArray program = QFile::encodeName(code->realPath());
    if (::access(program.constData(), X_OK) != 0)
        return std::nullopt;

    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<QByteArray> argStrings{QFile::encodeName(bundle->executablePath())};
    for (const QString &argument : arguments)
        argStrings.push_back(argument.toLocal8Bit());
    std::vector<QByteArray> envStrings;
    for (const QString &entry : environment.toStringList())
        envStrings.push_back(entry.toLocal8Bit());
    std::vector<char *> argv = pointers(argStrings);
    std::vector<char *> envp = pointers(envStrings);

    // An application the system opens gets none of its opener's files: descriptors this process
    // left inheritable (the web engine's sockets among them) would otherwise stay open in it, and
    // keep what they belong to alive, for as long as it runs.
    struct rlimit files
    {
    };
    const int openMax = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                            ? int(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                            : 1 << 16;

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return std::nullopt;
    }
    if (middle == 0) {
        // The middle process starts a session and leaves; its child is adopted by init.
        setsid();
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_RDONLY);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                close(null);
            }
            if (close_range(3, ~0U, 0) != 0) {
                for (int fd = 3; fd < openMax; ++fd)
                    close(fd);
            }
            execve(program.constData(), argv.data(), envp.data());
            _exit(127);
        }
        (void)!write(report[1], &child, sizeof child);
        _exit(child > 0 ? 0 : 1);
    }
    close(report[1]);
    pid_t child = -1;
    ssize_t got;
    do {
        got = read(report[0], &child, sizeof child);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (got != sizeof child || child <= 0)
        return std::nullopt;
    return child;
}

} // namespace workspace
