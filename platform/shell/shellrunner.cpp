/*
 * Runs a script through /bin/sh directly, through pkexec, or detached in a terminal. run() builds
 * one argument list and puts the launcher's words in front of it, so the script and its arguments
 * reach the shell unchanged in the three modes. The program names and the forced elevation answer
 * are process-wide settings behind g_mutex; the accessors lock it themselves, so run() does not
 * hold it while it waits for the child.
 */
#include "shellrunner.h"

#include <QLoggingCategory>
#include <QProcess>
#include <mutex>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcShell, "tintora.shell")

namespace shell {

namespace {
// Guards the three settings below. It is not recursive, so code that holds it must not call the
// accessors here.
std::mutex g_mutex;
QString g_pkexec;
QString g_terminal;
int g_forcedElevation = -1;

constexpr char kShell[] = "/bin/sh";
constexpr char kScriptName[] = "tintora";
// pkexec's exit status when the authentication prompt was dismissed.
constexpr int kPkexecDismissed = 126;

// An empty value counts as not set, in code and in the environment alike: TINTORA_PKEXEC="" still
// gives "pkexec". Callers hold g_mutex, since `set` refers to a guarded string.
QString settingOr(const QString &set, const char *variable, const char *fallback)
{
    if (!set.isEmpty())
        return set;
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? QString::fromLatin1(fallback) : fromEnvironment;
}

QStringList shellArguments(const QString &script, const QStringList &arguments)
{
    // After -c, sh takes the word behind the script as $0. Without kScriptName the first argument
    // would land there and be missing from "$@".
    QStringList all{QStringLiteral("-c"), script, QString::fromLatin1(kScriptName)};
    all += arguments;
    return all;
}

} // namespace

QString pkexecProgram()
{
    std::lock_guard lock(g_mutex);
    return settingOr(g_pkexec, "TINTORA_PKEXEC", "pkexec");
}

void setPkexecProgram(const QString &program)
{
    std::lock_guard lock(g_mutex);
    g_pkexec = program;
}

QString terminalProgram()
{
    std::lock_guard lock(g_mutex);
    return settingOr(g_terminal, "TINTORA_TERMINAL", "x-terminal-emulator");
}

void setTerminalProgram(const QString &program)
{
    std::lock_guard lock(g_mutex);
    g_terminal = program;
}

bool needsElevation()
{
    std::lock_guard lock(g_mutex);
    // Zero or more overrides the effective user id, and only 1 then means yes.
    if (g_forcedElevation >= 0)
        return g_forcedElevation == 1;
    return ::geteuid() != 0;
}

void setNeedsElevationForTesting(int forced)
{
    std::lock_guard lock(g_mutex);
    g_forcedElevation = forced;
}

Result run(const QString &script, const QStringList &arguments, const Options &options)
{
    Result result;
    QString program = QString::fromLatin1(kShell);
    QStringList programArguments = shellArguments(script, arguments);

    if (options.inTerminal) {
        // Prepending works backwards: the shell first, then -e, which gives -e /bin/sh -c <script>
        // tintora <arguments>.
        programArguments.prepend(program);
        programArguments.prepend(QStringLiteral("-e"));
        if (!QProcess::startDetached(terminalProgram(), programArguments)) {
            result.errorCode = -1;
            result.errorDescription = QStringLiteral("The terminal could not be opened.");
            return result;
        }
        result.ok = true;
        return result;
    }

    const bool elevated = options.asAdmin && needsElevation();
    if (elevated) {
        // No text agent: the prompt comes from the desktop's own authentication agent.
        programArguments.prepend(program);
        programArguments.prepend(QStringLiteral("--disable-internal-agent"));
        program = pkexecProgram();
    }

    QProcess process;
    // A script that reads standard input gets end of file at once instead of waiting on a pipe
    // that nobody writes to.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, programArguments);
    if (!process.waitForStarted(-1)) {
        result.errorCode = -1;
        result.errorDescription = process.errorString();
        return result;
    }
    // No time limit: Qt's default of 30 seconds would give up on a long script or a password
    // prompt left open.
    process.waitForFinished(-1);
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(process.readAllStandardError()).trimmed();

    // Checked before the exit code, which means nothing when the process was killed or crashed.
    if (process.exitStatus() != QProcess::NormalExit) {
        result.errorCode = -1;
        result.errorDescription =
            standardError.isEmpty() ? QStringLiteral("The script was stopped.") : standardError;
        return result;
    }
    const int status = process.exitCode();
    if (status == 0) {
        result.ok = true;
        return result;
    }
    if (elevated && status == kPkexecDismissed) {
        result.errorCode = kUserCanceled;
        result.errorDescription = QString::fromLatin1(kAdminPasswordRequired);
        return result;
    }
    result.errorCode = status;
    result.errorDescription = standardError;
    qCDebug(lcShell) << "script ended with status" << status;
    return result;
}

} // namespace shell
