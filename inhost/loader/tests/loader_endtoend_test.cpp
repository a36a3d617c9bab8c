// The loader in generated stand-in hosts: started with LD_PRELOAD, each host version loads the
// bundle or not, the bundle is entered once on the main thread by either route, and the loader
// leaves no trace in the host's children or in processes that are not the host.

#include "control/hostprocess.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "testsupport/hostfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

const QString kLoader = QStringLiteral(TINTORA_LOADER_LIBRARY);
const QString kEntered = QStringLiteral("fixture bundle: LoaderClass");

QString install(const char *version)
{
    const hostinstaller::Result r =
        hostinstaller::install(QString::fromLatin1(version), standardpaths::applications());
    EXPECT_TRUE(r) << r.error.toStdString();
    return r.bundlePath;
}

QString tintoraFolder()
{
    return standardpaths::applicationSupport() + QStringLiteral("/Tintora");
}
QString v1Folder()
{
    return tintoraFolder() + QStringLiteral("/Helper/V1");
}
QString v1Bundle()
{
    return v1Folder() + QStringLiteral("/TintoraHelper.bundle");
}

void installBundle(const QString &target)
{
    QDir(target).removeRecursively();
    ASSERT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_FIXTURE_BUNDLE), target));
}

struct HostRun
{
    QString stderrText;
    QJsonObject state;
    QStringList childEnvironment;
    int entries() const { return int(stderrText.split(u'\n').filter(kEntered).size()); }
    int entriesOnMain() const
    {
        return int(stderrText.split(u'\n').filter(kEntered).filter(QStringLiteral("main thread 1")).size());
    }
    QStringList lines(const QString &part) const { return stderrText.split(u'\n').filter(part); }
};

// Starts the host with the loader, lets the launch's queued work run, reads its state and the
// environment of a child it starts, and quits it.
HostRun runHost(const QString &app, const QString &preload = kLoader,
                std::function<void(HostProcess &)> during = {})
{
    HostRun run;
    HostProcess host(app);
    HostProcess::Options options;
    options.preload = preload;
    if (!host.start(options)) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return run;
    }
    run.state = host.request(QStringLiteral("state")).value_or(QJsonObject());
    const std::optional<QJsonObject> child = host.request(QStringLiteral("childEnvironment"));
    if (child)
        run.childEnvironment = child->value(QStringLiteral("environment")).toVariant().toStringList();
    if (during)
        during(host);
    EXPECT_TRUE(host.quit());
    run.stderrText = host.standardError();
    return run;
}

bool mapsLoader(const HostRun &run)
{
    return !run.state.value(QStringLiteral("libraries"))
                .toVariant()
                .toStringList()
                .filter(QStringLiteral("libbrevamod.so"))
                .isEmpty();
}

bool loadedFromV1(const HostRun &run)
{
    return run.state.value(QStringLiteral("bundles"))
        .toVariant()
        .toStringList()
        .contains(QFileInfo(v1Bundle()).absoluteFilePath());
}

} // namespace

TEST(LoaderEndToEnd, hostVersion_decidesTheLoad)
{
    const struct
    {
        const char *version;
        bool loads;
    } cases[] = {{"11.2.3", false}, {"12.0.0", false}, {"12.0.0.1", false}, {"12.0.1", true}, {"13.0", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        installBundle(v1Bundle());
        const HostRun run = runHost(install(c.version));
        EXPECT_TRUE(mapsLoader(run));
        EXPECT_EQ(loadedFromV1(run), c.loads);
        EXPECT_EQ(run.entries(), c.loads ? 1 : 0) << run.stderrText.toStdString();
        EXPECT_EQ(run.entriesOnMain(), c.loads ? 1 : 0);
        EXPECT_TRUE(run.lines(QStringLiteral("Tintora:")).isEmpty()) << run.stderrText.toStdString();
        // The host's children start without the loader.
        ASSERT_FALSE(run.childEnvironment.isEmpty());
        EXPECT_TRUE(run.childEnvironment.filter(QStringLiteral("libbrevamod")).isEmpty());
    }
}

TEST(LoaderEndToEnd, missingBundle_makesTheFolderAndLogsNothing)
{
    const QString app = install("12.0.1");
    QDir(tintoraFolder()).removeRecursively();
    const HostRun run = runHost(app);
    EXPECT_TRUE(QFileInfo(v1Folder()).isDir());
    EXPECT_EQ(run.entries(), 0);
    EXPECT_TRUE(run.lines(QStringLiteral("Tintora")).isEmpty()) << run.stderrText.toStdString();
    EXPECT_TRUE(run.lines(QStringLiteral("tintora.loader")).isEmpty()) << run.stderrText.toStdString();
}

TEST(LoaderEndToEnd, bundleThatFailsToLoad_logsTheOneLine)
{
    const QString app = install("13.0");
    installBundle(v1Bundle());
    QFile exe(v1Bundle() + QStringLiteral("/Contents/MacOS/TintoraHelper"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly | QIODevice::Truncate));
    exe.write("not a shared object");
    exe.close();
    bool stillRunning = false;
    const HostRun run = runHost(app, kLoader, [&](HostProcess &host) {
        stillRunning = host.request(QStringLiteral("state")).has_value();
    });
    EXPECT_TRUE(stillRunning);
    const QStringList failures = run.lines(QStringLiteral("Tintora: Failed to load bundle: "));
    ASSERT_EQ(failures.size(), 1) << run.stderrText.toStdString();
    // The host's log line carries the message as the loader formed it, with the error's description.
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Tintora: Failed to load bundle: Error Domain=")))
        << failures[0].toStdString();
    EXPECT_EQ(run.lines(QStringLiteral("Tintora")).size(), 1);
    EXPECT_EQ(run.entries(), 0);
}

TEST(LoaderEndToEnd, secondLaunchNotification_doesNothing)
{
    const QString app = install("12.0.1");
    installBundle(v1Bundle());
    const HostRun run = runHost(app, kLoader, [](HostProcess &host) {
        // Were the observer still there, it would make the folder again.
        QDir(tintoraFolder()).removeRecursively();
        host.request(
            QStringLiteral("post"),
            {{QStringLiteral("name"), QStringLiteral("NSApplicationDidFinishLaunchingNotification")}});
        host.request(QStringLiteral("state"));
    });
    EXPECT_FALSE(QFileInfo::exists(tintoraFolder()));
    EXPECT_EQ(run.entries(), 1);
}

TEST(LoaderEndToEnd, plugInRoute_entersTheBundleOnce)
{
    const struct
    {
        const char *version;
        const char *folder;
    } cases[] = {{"10.7.8", "PlugIns"}, {"12.0.0", "PlugIns/MIDI Device Plug-ins"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const QString app = install(c.version);
        const QString bundle =
            app + QStringLiteral("/Contents/%1/TintoraHelper.bundle").arg(QLatin1String(c.folder));
        installBundle(bundle);
        // A copy in the data folder too: the loader must leave it alone on these hosts.
        installBundle(v1Bundle());
        const HostRun run = runHost(app);
        EXPECT_EQ(run.state.value(QStringLiteral("plugIns")).toVariant().toStringList(), QStringList{bundle});
        EXPECT_FALSE(loadedFromV1(run));
        EXPECT_EQ(run.entries(), 1) << run.stderrText.toStdString();
        EXPECT_EQ(run.entriesOnMain(), 1);
    }
}

TEST(LoaderEndToEnd, otherEntriesOfThePreloadList_stay)
{
    const QString app = install("12.0.1");
    const QString other = QStringLiteral(TINTORA_RUNTIME_LIBRARY);
    const HostRun run = runHost(app, other + QLatin1Char(' ') + kLoader);
    EXPECT_TRUE(mapsLoader(run));
    EXPECT_TRUE(run.childEnvironment.contains(QStringLiteral("LD_PRELOAD=") + other));
}

TEST(LoaderEndToEnd, processThatIsNotTheHost_isLeftAlone)
{
    // The same program in an installation that says it is something else.
    const QString app = install("13.0");
    const QString info = app + QStringLiteral("/Contents/Info.plist");
    PlistDict d = *plist::readDictionaryFile(info);
    d.insert(QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.other"));
    ASSERT_TRUE(plist::writeFile(info, PlistValue(d)));
    QDir(tintoraFolder()).removeRecursively();

    const HostRun run = runHost(app);
    EXPECT_TRUE(mapsLoader(run));
    EXPECT_FALSE(QFileInfo::exists(tintoraFolder()));
    EXPECT_EQ(run.entries(), 0);
    EXPECT_TRUE(run.lines(QStringLiteral("Tintora")).isEmpty()) << run.stderrText.toStdString();
    // Nothing was changed, not even the insertion list its children get.
    EXPECT_TRUE(run.childEnvironment.contains(QStringLiteral("LD_PRELOAD=") + kLoader));
}
