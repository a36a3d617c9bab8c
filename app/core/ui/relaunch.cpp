#include "relaunch.h"

#include "instance/singleinstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace relaunch {

namespace {

Hooks &testHooks()
{
    static Hooks hooks;
    return hooks;
}

std::optional<QString> ownExecutable()
{
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool launchDetached(const QString &program, QString *errorDescription)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({});
    if (process.startDetached())
        return true;
    if (errorDescription)
        *errorDescription = process.errorString();
    return false;
}

void quitApplication()
{
    // Returns at once; the event loop ends after the caller is done.
    QCoreApplication::quit();
}

void print(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

bool relaunchApplication()
{
    const Hooks &hooks = testHooks();
    const std::optional<QString> executable = hooks.executablePath ? hooks.executablePath() : ownExecutable();
    if (!executable) {
        print(QStringLiteral("Failed to get app executable path"));
        return false;
    }
    // The new process must find the one instance's place free: it would otherwise hand its start
    // over to this process, which is about to end.
    SingleInstance *instance = SingleInstance::primary();
    if (instance)
        instance->release();
    QString error;
    const bool started =
        hooks.launch ? hooks.launch(*executable, &error) : launchDetached(*executable, &error);
    if (!started) {
        if (instance && !instance->becomePrimary())
            print(QStringLiteral("Another start took this application's place meanwhile"));
        print(QStringLiteral("Failed to launch the app: ") + error);
        return false;
    }
    print(QStringLiteral("App is relaunching..."));
    if (hooks.quit)
        hooks.quit();
    else
        quitApplication();
    return true;
}

void setHooksForTesting(Hooks hooks)
{
    testHooks() = std::move(hooks);
}

} // namespace relaunch
