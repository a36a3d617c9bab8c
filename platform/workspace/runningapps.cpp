#include "runningapps.h"

#include "foundation/bundle.h"
#include "foundation/filecopy.h"
#include "sessionlaunch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace workspace {

namespace {

const QString kDeletedSuffix = QStringLiteral(" (deleted)");

QString procPath(pid_t pid, const char *entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

// The executable of a process, or empty when it cannot be read (another user's, ended, zombie).
QString executableOf(pid_t pid)
{
    // The link's own text, read once: the kernel writes it as a whole path with no links in it, and
    // resolving it again looked up every component of it for every process on the machine.
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(procPath(pid, "exe")).constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer || buffer[0] != '/')
        return {};
    QString target = QFile::decodeName(QByteArray(buffer, n));
    if (target.endsWith(kDeletedSuffix))
        target.chop(kDeletedSuffix.size());
    return target;
}

bool ownedByThisUser(pid_t pid)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(pid)).constData(), &st) != 0)
        return false;
    return st.st_uid == ::geteuid();
}

bool isZombie(pid_t pid)
{
    // Read directly: asked of every candidate process, and its head is all that is needed. The name
    // in parentheses is at most 64 bytes, so the state is always within what was read.
    char line[1024];
    const long n = filecopy::readStart(procPath(pid, "stat"), line, sizeof line);
    if (n <= 0)
        return true;
    // "pid (comm) S ...": the comm may hold spaces and parentheses, the state follows the last ')'.
    const char *close = std::strrchr(line, ')');
    if (!close || close + 2 >= line + n)
        return true;
    const char state = close[2];
    return state == 'Z' || state == 'X';
}

bool signalIfSame(const RunningApplication &application, int signal)
{
    if (application.pid <= 0 || !isRunning(application) || !ownedByThisUser(application.pid))
        return false;
    return ::kill(application.pid, signal) == 0;
}

bool waitForEnd(const RunningApplication &application, int graceMilliseconds)
{
    constexpr int kStepMilliseconds = 10;
    for (int waited = 0; isRunning(application); waited += kStepMilliseconds) {
        if (waited >= graceMilliseconds)
            return false;
        QThread::msleep(kStepMilliseconds);
    }
    return true;
}

} // namespace

QString enclosingBundlePath(const QString &executablePath)
{
    // ".../Name.app/Contents/MacOS/exe": the bundle is three levels up and must end in ".app".
    const QStringList parts = QDir::cleanPath(executablePath).split(QLatin1Char('/'));
    const qsizetype n = parts.size();
    if (n < 5 || parts[n - 2] != QLatin1String("MacOS") || parts[n - 3] != QLatin1String("Contents") ||
        !parts[n - 4].endsWith(QLatin1String(".app")) || parts[n - 4] == QLatin1String(".app"))
        return {};
    return parts.mid(0, n - 3).join(QLatin1Char('/'));
}

namespace {

// Tests running side by side each see only the applications started from their own folder.
QString processScope()
{
    QString scope = qEnvironmentVariable("TINTORA_PROCESS_SCOPE");
    if (!scope.isEmpty() && !scope.endsWith(QLatin1Char('/')))
        scope += QLatin1Char('/');
    return scope;
}

// The process as a running application of that bundle, or none. Most processes are left after
// one readlink, as no bundle encloses them.
std::optional<RunningApplication> examine(const char *pidText, const QString &bundleIdentifier,
                                          const QString &scope)
{
    const pid_t pid = pid_t(std::strtol(pidText, nullptr, 10));
    char target[PATH_MAX + 1];
    const std::string link = std::string("/proc/") + pidText + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    target[length] = '\0';
    if (!std::strstr(target, ".app/Contents/MacOS/") || !ownedByThisUser(pid))
        return std::nullopt;
    QString executable = QFile::decodeName(target);
    if (executable.endsWith(kDeletedSuffix))
        executable.chop(kDeletedSuffix.size());
    if (!scope.isEmpty() && !executable.startsWith(scope))
        return std::nullopt;
    const QString bundlePath = enclosingBundlePath(executable);
    if (bundlePath.isEmpty())
        return std::nullopt;
    const std::optional<Bundle> bundle = Bundle::fromPath(bundlePath);
    if (!bundle || bundle->identifier() != bundleIdentifier || isZombie(pid))
        return std::nullopt;
    return RunningApplication{pid, executable, bundlePath, bundleIdentifier};
}

bool isPidText(const char *name)
{
    return *name >= '1' && *name <= '9' && std::strspn(name, "0123456789") == std::strlen(name);
}

} // namespace

std::vector<RunningApplication> runningApplicationsWithBundleIdentifier(const QString &bundleIdentifier)
{
    std::vector<RunningApplication> found;
    if (bundleIdentifier.isEmpty())
        return found;
    const QString scope = processScope();
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *entry = ::readdir(proc)) {
        if (!isPidText(entry->d_name))
            continue;
        if (std::optional<RunningApplication> app = examine(entry->d_name, bundleIdentifier, scope))
            found.push_back(std::move(*app));
    }
    ::closedir(proc);
    return found;
}

std::optional<RunningApplication> runningApplicationWithPid(pid_t pid, const QString &bundleIdentifier)
{
    if (pid <= 0 || bundleIdentifier.isEmpty())
        return std::nullopt;
    const std::string text = std::to_string(pid);
    return examine(text.c_str(), bundleIdentifier, processScope());
}

bool isRunning(const RunningApplication &application)
{
    if (application.pid <= 0)
        return false;
    return executableOf(application.pid) == application.executablePath && !isZombie(application.pid);
}

bool terminate(const RunningApplication &application, int graceMilliseconds)
{
    if (!isRunning(application))
        return true;
    signalIfSame(application, SIGTERM);
    return waitForEnd(application, graceMilliseconds);
}

bool forceTerminate(const RunningApplication &application, int graceMilliseconds)
{
    if (!isRunning(application))
        return true;
    signalIfSame(application, SIGKILL);
    return waitForEnd(application, graceMilliseconds);
}

std::optional<pid_t> openApplication(const QString &bundlePath, const QStringList &arguments,
                                     const QStringList &extraEnvironment)
{
    return launchInNewSession({.bundlePath = bundlePath,
                               .arguments = arguments,
                               .removedVariables = {},
                               .extraEnvironment = extraEnvironment});
}

} // namespace workspace
