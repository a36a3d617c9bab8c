#pragma once

#include "xwindows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <functional>

// A desktop on the test's X display ($DISPLAY, the Xvfb that ctest starts with xvfb-run): a window
// manager (openbox, from Debian) that frames, places, stacks and activates windows as a user's
// would, and, where a case needs one, a system tray (trayer) in a strip at the top of the screen
// that it keeps windows out of. Each lives as long as its object; construction waits until it
// manages the screen, and running() says whether it does.
namespace testsupport {

// Serves the test's own events while waiting, so its windows answer the window manager.
inline bool waitForX(const std::function<bool()> &condition, int milliseconds = 15000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class DesktopProcess
{
public:
    DesktopProcess(const DesktopProcess &) = delete;
    DesktopProcess &operator=(const DesktopProcess &) = delete;
    ~DesktopProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool running() const { return m_ready && m_process.state() == QProcess::Running; }
    // Why it does not run, for the skip or failure message.
    QString problem() const { return m_problem; }
    qint64 pid() const { return m_process.processId(); }

protected:
    DesktopProcess(const QString &program, const QStringList &arguments, const std::function<bool()> &ready)
    {
        if (!xwindows::available()) {
            m_problem = QStringLiteral("no X display");
            return;
        }
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            m_problem = program + QStringLiteral(" is not installed (scripts/bootstrap installs it)");
            return;
        }
        m_process.setProgram(path);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start();
        m_ready = waitForX([&] { return m_process.state() == QProcess::NotRunning || ready(); }) &&
                  m_process.state() == QProcess::Running;
        if (!m_ready)
            m_problem = program + QStringLiteral(" did not start managing the display");
    }

private:
    QProcess m_process;
    bool m_ready = false;
    QString m_problem;
};

// openbox with its shipped configuration: title bars, smart placement, focus for new windows unless
// they would steal it, the usual stacking layers.
class WindowManager final : public DesktopProcess
{
public:
    WindowManager()
        : DesktopProcess(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, [] {
              return xwindows::windowManagerRunning() && xwindows::windowManagerManages(500);
          })
    {}

private:
    xwindows::ManagerWaker m_waker;
};

// trayer docked along the top edge, 32 pixels high, reserving that strip of the work area.
class TrayHost final : public DesktopProcess
{
public:
    TrayHost()
        : DesktopProcess(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                          QStringLiteral("--height"), QString::number(kHeight),
                          QStringLiteral("--SetDockType"), QStringLiteral("true"),
                          QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                          QStringLiteral("--transparent"), QStringLiteral("false")},
                         [] { return xwindows::trayOwner() != 0; })
    {}

    static constexpr int kHeight = 32;
};

} // namespace testsupport
