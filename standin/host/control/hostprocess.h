#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// A stand-in host started from its installation, for tests and tools: starts the installation's
// program, waits until its control socket answers that launching is done, sends requests, and
// stops it (quit, else SIGTERM, else kill) when it goes.
class HostProcess final
{
public:
    struct Options
    {
        QStringList arguments;
        // Absolute path of a library to start the host with (LD_PRELOAD); empty for none.
        QString preload;
        // The environment; the calling process's when empty.
        QProcessEnvironment environment;
        int startTimeoutMs = 30000;
    };

    // appPath: the "<name>.app" folder.
    explicit HostProcess(QString appPath);
    ~HostProcess();
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    QString executablePath() const;
    // True once the host answers on its socket that it has finished launching; false when it
    // exited or did not answer in time (its standard error tells why).
    bool start(const Options &options);
    bool start() { return start(Options()); }
    qint64 pid() const;
    QString socketPath() const;
    bool isRunning() const;

    // One request; none when the host does not answer.
    std::optional<QJsonObject> request(const QString &command, QJsonObject arguments = {},
                                       int timeoutMs = 10000);

    // Asks the host to quit and waits for it to exit. False when it is still running.
    bool quit(int timeoutMs = 10000);
    // Sends SIGTERM and waits for the exit.
    bool terminate(int timeoutMs = 10000);
    bool waitForExit(int timeoutMs = 10000);
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;

    // Everything the host wrote to standard error so far.
    QString standardError();

private:
    QString m_appPath;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_stderr;
};
