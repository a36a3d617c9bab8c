#pragma once

// The Colorize run over a recording window and recording platform services, on a minimal host
// installation recorded as start-up records it.
#include "colorizerun.h"
#include "colorizerunwindow.h"
#include "editorbridge.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "system/systemversion.h"
#include "testsupport/hostfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/recordedhosts.h"
#include "testsupport/testisolation.h"
#include "utility.h"
#include "workspace/terminationnotices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <functional>

namespace colorizeruntest {

inline const int kRunReset = testsupport::addTestReset([] {
    Utility::sharedInstance().resetForTesting();
    systeminfo::setSystemVersion(QString());
});

// Every call the run makes on its window, in order, as one log.
class RecordingWindow final : public ColorizeRunWindow
{
public:
    QString themeName = QStringLiteral("Mine");
    QStringList calls;

    QString selectedThemeName() const override { return themeName; }
    void showPorting() override { calls << QStringLiteral("showPorting"); }
    void startTimer() override { calls << QStringLiteral("startTimer"); }
    void stopTimer() override { calls << QStringLiteral("stopTimer"); }
    void endPorting() override { calls << QStringLiteral("endPorting"); }
    void refreshControls() override { calls << QStringLiteral("refreshControls"); }
    PreviewModel *previewModel() override { return nullptr; }
    void activateApplication() override { calls << QStringLiteral("activateApplication"); }
};

class RecordingBridge final : public EditorBridge
{
public:
    int permissionWindows = 0;
    void collectNSImageForSVGWithSvgCollections(const PlistDict &, std::function<void()> completion) override
    {
        completion();
    }
    void showPermissionIssueAlert() override { ++permissionWindows; }
};

// The platform as the run sees it: the hosts it finds and what it asks of them (RecordedHosts),
// and the apply.
struct RecordingPlatform : testsupport::RecordedHosts
{
    bool applyAnswer = true;
    // How the apply completes; by default at once, before it answers.
    std::function<void(std::function<void()>)> complete = [](std::function<void()> c) {
        c();
    };
    int defaultChecks = 0;
    int applicationQuits = 0;

    // Calls: those of RecordedHosts, and "apply X.qorvt".
    ColorizeRun::Services services()
    {
        ColorizeRun::Services s;
        s.host = RecordedHosts::services();
        s.applyTheme = [this](const QString &name, std::function<void()> completion) {
            calls << QStringLiteral("apply ") + name;
            complete(std::move(completion));
            return applyAnswer;
        };
        s.verifyDefaultIntegrity = [this] {
            ++defaultChecks;
        };
        s.quitApplication = [this] {
            ++applicationQuits;
        };
        return s;
    }
};

// A minimal host of that version in the applications folder, recorded as start-up does.
inline QString recordHost(const QString &version, const testsupport::HostFixtureOptions &options = {})
{
    QDir().mkpath(standardpaths::applications());
    const QString path = testsupport::makeHostBundle(standardpaths::applications(), version, options);
    QDir().mkpath(path + QStringLiteral("/Contents/PlugIns"));
    Utility &u = Utility::sharedInstance();
    u.resetForTesting();
    u.isSupportedLogicProVersion(path);
    u.setLogicProApplicationPath(path);
    u.initializeFrameworkInfo();
    return path;
}

// The loader where the application installs it; its path.
inline QString installLoader()
{
    const std::optional<QString> loader = Utility::sharedInstance().getMixerHelperDylibPath();
    if (!loader)
        return {};
    QFile f(*loader);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    return *loader;
}

inline workspace::RunningApplication runningHost(pid_t pid, const QString &bundlePath)
{
    return testsupport::RecordedHosts::host(pid, bundlePath);
}

// Runs what is queued on the main thread until the condition holds (bounded).
inline bool runUntil(const std::function<bool()> &condition, int boundMilliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > boundMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline Notification terminationNotice(const PlistValue &pid)
{
    Notification note;
    note.name = QStringLiteral("NSWorkspaceDidTerminateApplicationNotification");
    if (!pid.isNull())
        note.userInfo.insert(QStringLiteral("NSApplicationProcessIdentifier"), pid);
    return note;
}

} // namespace colorizeruntest
