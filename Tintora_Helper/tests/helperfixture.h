#pragma once

#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "helperclock.h"
#include "hostworkspace.h"
#include "statusbarcontroller.h"
#include "testsupport/manualclock.h"
#include "testsupport/modalresponder.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace helpertest {

using testsupport::ManualClock;

struct Launch
{
    QString bundlePath;
    QStringList documents;
    QString preload;
};

// Records what the helper asks of the system; hosts run only as the test says.
class FakeHostWorkspace final : public HostWorkspace
{
public:
    std::vector<workspace::RunningApplication> hosts;
    std::vector<pid_t> activated;
    std::vector<std::pair<pid_t, QStringList>> opened;
    std::vector<Launch> launches;
    std::vector<pid_t> killed;
    std::vector<pid_t> loaderChecks;
    std::vector<pid_t> carrying;
    std::vector<pid_t> survivesKill; // processes a kill does not end
    int scans = 0;

    std::vector<workspace::RunningApplication> runningHosts() override
    {
        ++scans;
        return hosts;
    }
    void activate(const workspace::RunningApplication &host) override { activated.push_back(host.pid); }
    void openDocuments(const workspace::RunningApplication &host, const QStringList &paths) override
    {
        opened.emplace_back(host.pid, paths);
    }
    bool launch(const QString &bundlePath, const QStringList &documents, const QString &preload) override
    {
        launches.push_back({bundlePath, documents, preload});
        return true;
    }
    void forceTerminate(const workspace::RunningApplication &host) override
    {
        killed.push_back(host.pid);
        if (std::find(survivesKill.begin(), survivesKill.end(), host.pid) != survivesKill.end())
            return;
        std::erase_if(hosts, [&](const auto &h) { return h.pid == host.pid; });
    }
    bool carriesLoader(pid_t pid) override
    {
        loaderChecks.push_back(pid);
        return std::find(carrying.begin(), carrying.end(), pid) != carrying.end();
    }
};

inline QString home()
{
    return standardpaths::home();
}

// A host bundle folder of that short version (no version entry when it is empty).
inline QString makeHost(const QString &folder, const QString &version)
{
    const QString bundle = home() + QLatin1Char('/') + folder + QStringLiteral("/Logic Pro X.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    PlistDict info{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.logic10")},
                   {QStringLiteral("CFBundleExecutable"), QStringLiteral("Logic Pro X")}};
    if (!version.isEmpty())
        info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    EXPECT_TRUE(plist::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), info));
    return bundle;
}

inline workspace::RunningApplication hostProcess(pid_t pid, const QString &bundlePath)
{
    const QString canonical = QFileInfo(bundlePath).canonicalFilePath();
    return {pid, canonical + QStringLiteral("/Contents/MacOS/Logic Pro X"), canonical,
            QStringLiteral("com.apple.logic10")};
}

inline void writePreferences(const PlistDict &entries)
{
    QDir().mkpath(standardpaths::preferences());
    ASSERT_TRUE(plist::writeFile(exchange::applicationPreferencesFile(), entries));
}

// The loader file as the application installs it: the user's, written by the user alone.
inline QString installLoader()
{
    const QString loader = exchange::helperLoaderFile();
    QDir().mkpath(QFileInfo(loader).absolutePath());
    QFile file(loader);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x7f"
               "ELF");
    file.close();
    ::chmod(QFile::encodeName(loader).constData(), 0755);
    for (const QString &folder : {exchange::supportFolder(), QFileInfo(loader).absolutePath()})
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    return loader;
}

inline std::vector<QString> alertTexts()
{
    std::vector<QString> texts;
    for (const modal::AlertRequest &alert : testsupport::ModalResponder::current().alerts)
        texts.push_back(alert.informativeText);
    return texts;
}

// The controller over the fakes.
struct HelperFixture : ::testing::Test
{
    FakeHostWorkspace workspace;
    ManualClock clock;
    UserDefaults helperDefaults{QLatin1String(exchange::kHelperApplicationIdentifier)};
    std::unique_ptr<StatusBarController> controller;

    void makeController()
    {
        controller = std::make_unique<StatusBarController>(workspace, clock, helperDefaults);
    }
};

} // namespace helpertest
