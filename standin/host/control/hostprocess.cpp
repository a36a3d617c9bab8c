/*
 * Drives one host process from start to exit through QProcess and its control socket. Starting
 * launches the program and polls the socket named after its pid; later requests go the same way,
 * each through a fresh path lookup. Stopping asks over the socket first, then by signal, and both
 * ways judge success by the process state alone.
 */
#include "hostprocess.h"

#include "hostcontrol/controlclient.h"
#include "hostcontrol/controlprotocol.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <csignal>

HostProcess::HostProcess(QString appPath) : m_appPath(std::move(appPath))
{}

HostProcess::~HostProcess()
{
    // Each step runs only if the one before left the process running, so the destructor can block
    // for about 5 seconds per step.
    if (isRunning() && !quit(5000) && !terminate(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString HostProcess::executablePath() const
{
    return m_appPath + QStringLiteral("/Contents/MacOS/Logic Pro X");
}

bool HostProcess::start(const Options &options)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env =
        options.environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : options.environment;
    if (!options.preload.isEmpty())
        env.insert(QStringLiteral("LD_PRELOAD"), options.preload);
    m_process->setProcessEnvironment(env);
    m_process->setProgram(executablePath());
    m_process->setArguments(options.arguments);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start();
    // This covers only the launch of the program. The deadline below starts afresh, so with 30000
    // ms the whole call may take about a minute.
    if (!m_process->waitForStarted(options.startTimeoutMs))
        return false;

    // Polls until the host serves its socket and reports that launching is done.
    const QDeadlineTimer deadline(options.startTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            return false;
        if (QFileInfo::exists(socketPath())) {
            const std::optional<QJsonObject> state = request(QStringLiteral("state"), {}, 2000);
            if (state && state->value(QStringLiteral("launched")).toBool())
                return true;
        }
        // Serves as the pause between polls and also lets QProcess notice an exit without an event
        // loop, which the state check above relies on.
        m_process->waitForFinished(20);
    }
    return false;
}

qint64 HostProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

QString HostProcess::socketPath() const
{
    return hostcontrol::socketPath(pid());
}

bool HostProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

std::optional<QJsonObject> HostProcess::request(const QString &command, QJsonObject arguments, int timeoutMs)
{
    if (!isRunning())
        return std::nullopt;
    arguments.insert(QStringLiteral("command"), command);
    return controlclient::request(socketPath(), arguments, timeoutMs);
}

bool HostProcess::quit(int timeoutMs)
{
    if (!isRunning())
        return true;
    // The reply is ignored, since the host may exit before answering; only the exit counts.
    request(QStringLiteral("quit"), {}, timeoutMs);
    return waitForExit(timeoutMs);
}

bool HostProcess::terminate(int timeoutMs)
{
    // Without this check pid() could be 0, and kill(0, SIGTERM) would signal the caller's whole
    // process group.
    if (!isRunning())
        return true;
    ::kill(pid_t(pid()), SIGTERM);
    return waitForExit(timeoutMs);
}

bool HostProcess::waitForExit(int timeoutMs)
{
    if (!m_process)
        return true;
    if (m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(timeoutMs);
    return m_process->state() == QProcess::NotRunning;
}

int HostProcess::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

QProcess::ExitStatus HostProcess::exitStatus() const
{
    return m_process ? m_process->exitStatus() : QProcess::CrashExit;
}

QString HostProcess::standardError()
{
    // Reading empties QProcess's buffer, so the bytes are gathered in the member and decoded
    // together, which keeps characters split between two reads intact.
    if (m_process)
        m_stderr += m_process->readAllStandardError();
    return QString::fromLocal8Bit(m_stderr);
}
