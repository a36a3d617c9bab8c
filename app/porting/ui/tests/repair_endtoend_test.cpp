// The repair after "Default" end to end on a generated 12.0.1 host: the Colorize run's own platform
// services and apply, the check and the repair against a local HTTPS server that serves a manifest
// signed with a key made here (swapped into a copy of the built bundle) and the host's own archive.
// Only the half-second wait after activating a host and the application's own quit are recorded.
#include "crypto/crypto.h"
#include "defaultintegrity.h"
#include "foundation/plistio.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/colorizerunfixture.h"
#include "testsupport/httpstestserver.h"
#include "testsupport/manualclock.h"
#include "testsupport/runninghosts.h"
#include "testsupport/zipwriter.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace colorizeruntest;

namespace {

constexpr int kRunBoundMilliseconds = 180000; // the apply and the repair touch every host file
const QString kVersion = QStringLiteral("12.0.1");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// A copy of the built bundle (its entries linked, not copied) whose public key is `pem`; the process
// uses it from here on.
void useBundleWithKey(const QByteArray &pem)
{
    const QString built = qEnvironmentVariable("TINTORA_BUNDLE_DIR");
    const QString copy = QDir::tempPath() + QStringLiteral("/KeyBundle/Tintora.app");
    QDir(copy).removeRecursively();
    QDir().mkpath(copy + QStringLiteral("/Contents/Resources"));
    for (const QFileInfo &entry :
         QDir(built + QStringLiteral("/Contents")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry.fileName() != QLatin1String("Resources"))
            QFile::link(entry.absoluteFilePath(), copy + QStringLiteral("/Contents/") + entry.fileName());
    for (const QFileInfo &entry : QDir(built + QStringLiteral("/Contents/Resources"))
                                      .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry.fileName() != QLatin1String("public.pem"))
            QFile::link(entry.absoluteFilePath(),
                        copy + QStringLiteral("/Contents/Resources/") + entry.fileName());
    QFile key(copy + QStringLiteral("/Contents/Resources/public.pem"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(pem);
    key.close();
    qputenv("TINTORA_BUNDLE_DIR", QFile::encodeName(copy));
}

QStringList environmentOf(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    for (const QByteArray &entry : f.readAll().split('\0'))
        if (!entry.isEmpty())
            entries << QString::fromLocal8Bit(entry);
    return entries;
}

class RepairEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ModalResponder::current().reset();
        ASSERT_TRUE(server.isRunning());
        useBundleWithKey(key.publicPem);
    }

    void TearDown() override
    {
        // Hosts the run and the repair started are no children of this process: end them here.
        runninghosts::endAll();
        qputenv("TINTORA_BUNDLE_DIR", m_builtBundle);
    }

    const QByteArray m_builtBundle = qgetenv("TINTORA_BUNDLE_DIR");
    HttpsTestServer server;
    const testsupport::RsaKeyPair key = testsupport::makeRsaKeyPair();
    RecordingWindow window;
};

// Host file and backup copy carry the same change, so applying "Default" leaves it: the check fails,
// the repair installs the host's own archive, quits the host the run started (with the loader),
// restores it and starts it again without the loader, and the recheck passes.
TEST_F(RepairEndToEnd, changedHostAndBackup_defaultRepairsTheHostAndRelaunchesItWithoutTheLoader)
{
    Utility &u = applyfixture::startGeneratedHost(kVersion);
    u.verifyAudioPlugin();
    // The helper application's install notice is start-up's, not the run's.
    testsupport::ModalResponder::current().reset();
    const QString fresh = standardpaths::applications() + QStringLiteral("/Fresh");
    const hostinstaller::Result reference = hostinstaller::install(kVersion, fresh);
    ASSERT_TRUE(reference) << reference.error.toStdString();
    const QString hostPath = u.logicProApplicationPath();
    // The fresh host's files where this host's lie.
    const auto freshPath = [&](const QString &live) {
        return reference.bundlePath + live.mid(hostPath.size());
    };

    // The manifest and the archive: every file of the backup of the host's own parts (the bundle's
    // settings are Tintora's, not the host's), as the fresh host holds it.
    QJsonObject files;
    testsupport::ZipWriter archive;
    QStringList listedLivePaths;
    const QStringList backups = u.backupResourceFolderPaths();
    const QStringList frameworks = u.logicProFrameworkPaths();
    for (qsizetype i = 0; i < std::min(backups.size(), frameworks.size()); ++i) {
        if (i == 2 || !QFileInfo::exists(backups[i]) || !frameworks[i].startsWith(hostPath))
            continue;
        const QString name = QFileInfo(backups[i]).fileName();
        QDirIterator it(backups[i], QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(backups[i]).relativeFilePath(it.next());
            const QString live = frameworks[i] + QLatin1Char('/') + relative;
            if (!QFileInfo::exists(freshPath(live)))
                continue; // kept by the backup only
            const QByteArray bytes = readFile(freshPath(live));
            files.insert(name + QLatin1Char('/') + relative,
                         QString::fromLatin1(crypto::sha256(bytes).toHex()));
            archive.addFile((kVersion + QLatin1Char('/') + name + QLatin1Char('/') + relative).toUtf8(),
                            bytes);
            listedLivePaths << live;
        }
    }
    const QString liveAssets = u.logicFrameworkAssetPlistPaths().value(0);
    ASSERT_GT(listedLivePaths.size(), 1);
    ASSERT_TRUE(listedLivePaths.contains(liveAssets)) << "the root asset list is one of the host's own files";
    const QByteArray manifest = QJsonDocument(QJsonObject{{"version", kVersion}, {"files", files}}).toJson();
    server.setRoute("/manifests/Default-" + kVersion + ".json", {200, manifest});
    server.setRoute("/manifests/Default-" + kVersion + ".json.sig",
                    {200, crypto::base64Encode(testsupport::signRsaSha256(manifest, key.privatePem))});
    server.setRoute("/logic_" + kVersion + "/", {200, archive.bytes()});
    EXPECT_TRUE(UserDefaults::standard().setObject(porting::integritykeys::kManifestServer,
                                                   PlistValue(server.baseUrl())));
    EXPECT_TRUE(UserDefaults::standard().setObject(porting::integritykeys::kArchiveServer,
                                                   PlistValue(server.baseUrl())));

    // The same change in the host's root asset list and in its backup copy.
    PlistDict changed = plist::readDictionaryFile(liveAssets).value_or(PlistDict());
    ASSERT_FALSE(changed.isEmpty());
    changed.insert(QStringLiteral("ChangedByHand"), PlistValue(true));
    ASSERT_TRUE(plist::writeFile(liveAssets, PlistValue(changed)));
    ASSERT_TRUE(plist::writeFile(u.backupAssetPlistPaths().value(0), PlistValue(changed)));

    testsupport::ImmediateClock clock; // the host's half second is not waited out
    ColorizeRun::Services services = ColorizeRun::platformServices();
    services.host.clock = &clock;
    services.quitApplication = [] {
    };
    QStringList runLaunches; // the run's own start of the host, with or without the loader
    services.host.openApplication = [&runLaunches, open = services.host.openApplication](
                                        const QString &bundle, const QProcessEnvironment &environment) {
        runLaunches << (environment.contains(QStringLiteral("LD_PRELOAD")) ? "with loader"
                                                                           : "without loader");
        return open(bundle, environment);
    };
    window.themeName = QStringLiteral("Default");
    ColorizeRun run(window, services);
    run.colorizeLogicPro();

    testsupport::ModalResponder &responder = testsupport::ModalResponder::current();
    ASSERT_TRUE(runUntil([&] { return !responder.alerts.empty(); }, kRunBoundMilliseconds));
    ASSERT_EQ(responder.alerts.size(), 1u);
    EXPECT_EQ(responder.alerts[0].title.toStdString(), "Logic Pro resources restored");
    EXPECT_FALSE(UserDefaults::standard().boolean(porting::integritykeys::kDefaultIntegrityFailed));
    EXPECT_EQ(server.hits("/logic_" + kVersion + "/"), 1);

    for (const QString &live : std::as_const(listedLivePaths)) {
        SCOPED_TRACE(live.toStdString());
        EXPECT_EQ(readFile(live), readFile(freshPath(live)));
    }

    // The repair quit the host the run had started with the loader and started it again without.
    EXPECT_EQ(runLaunches, QStringList{"with loader"});
    const std::optional<workspace::RunningApplication> started = runninghosts::launched();
    ASSERT_TRUE(started);
    EXPECT_EQ(QFileInfo(started->bundlePath).canonicalFilePath(), QFileInfo(hostPath).canonicalFilePath());
    const QString loader = QFileInfo(u.getMixerHelperDylibPath().value_or(QString())).canonicalFilePath();
    ASSERT_FALSE(loader.isEmpty());
    EXPECT_FALSE(runninghosts::librariesOf(started->pid).contains(loader));
    EXPECT_TRUE(
        environmentOf(started->pid).filter(QRegularExpression(QStringLiteral("^LD_PRELOAD="))).isEmpty());
}

} // namespace
