#include "helperfixture.h"
#include "helperversion.h"

#include <QFile>

using namespace helpertest;
using Version = StatusBarController::LogicVersionType;

TEST(HelperVersion, compareToVersion_readsPartsAsPlainNumbers)
{
    struct Case
    {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"12.0.1", "12.0.1", 0},   {"10.8", "10.8.0", 0},
        {"12.0.1b", "12.0.1", -1}, {"12.0.2", "12.0.1", 1},
        {"13.1", "12.0.1", 1},     {"12..1", "12.1", 0},
        {"10.4.11", "10.5.0", -1}, {"", "10.5.0", -1},
        {"1 2", "1", -1},          {"99999999999999999999.0", "1.0", -1}, // too large for 64 bits: 0
        {"12.0.1", "12.0.1.0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(helperversion::compareToVersion(c.a, c.b), c.expected);
        EXPECT_EQ(helperversion::isEqualOrNewerThanVersion(c.a, c.b), c.expected != -1);
    }
}

TEST(StatusBarController, getLogicProVersion_coversEveryVersionCase)
{
    struct Case
    {
        const char *version;
        int expected;
    };
    const Case cases[] = {
        {"12.0.1", 33}, {"12.0.2", 33}, {"13.1", 33},   {"12.0.0", 32}, {"12.0.1b", 32}, {"11.1.0", 31},
        {"11.0.1", 30}, {"11.0.0", 29}, {"10.8.1", 28}, {"10.8", 27},   {"10.8.0", 27},  {"10.7.9", 26},
        {"10.7.8", 25}, {"10.7.7", 24}, {"10.7.6", 23}, {"10.7.5", 22}, {"10.7.4", 21},  {"10.7.3", 20},
        {"10.7.2", 19}, {"10.7.1", 18}, {"10.7.0", 17}, {"10.6.3", 16}, {"10.6.2", 15},  {"10.6.1", 14},
        {"10.6.0", 13}, {"10.5.2", 12}, {"10.5.1", 11}, {"10.5.0", 10}, {"10.4.11", 0},  {"", 0},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // An empty text is still a version entry; a host without one is below.
        const QString bundle = makeHost(QStringLiteral("h%1").arg(index++), QString());
        PlistDict info = *plist::readDictionaryFile(bundle + "/Contents/Info.plist");
        info.insert(QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(c.version));
        ASSERT_TRUE(plist::writeFile(bundle + "/Contents/Info.plist", info));
        EXPECT_EQ(static_cast<int>(StatusBarController::getLogicProVersion(bundle)), c.expected);
    }
    EXPECT_EQ(StatusBarController::getLogicProVersion(makeHost("noversion", QString())),
              Version::kLogicVersionInvalid);
    EXPECT_EQ(StatusBarController::getLogicProVersion(home() + "/missing.app"),
              Version::kLogicVersionInvalid);
}

TEST(StatusBarController, versionTypeFromRawValue_acceptsExactlyTheTwentyFiveCodes)
{
    int accepted = 0;
    for (int raw = -2; raw <= 40; ++raw) {
        const bool expected = raw == 0 || (raw >= 10 && raw <= 33);
        EXPECT_EQ(StatusBarController::versionTypeFromRawValue(raw).has_value(), expected) << raw;
        accepted += expected ? 1 : 0;
    }
    EXPECT_EQ(accepted, 25);
}

TEST(StatusBarController, createOpenDocumentsAppleEvent_keepsTheOrderAndNoneForEmpty)
{
    EXPECT_FALSE(StatusBarController::createOpenDocumentsAppleEvent({}).has_value());
    const QList<QUrl> urls{QUrl::fromLocalFile("/p/c.logicx"), QUrl::fromLocalFile("/p/a.logicx"),
                           QUrl::fromLocalFile("/p/b.logicx")};
    const auto event = StatusBarController::createOpenDocumentsAppleEvent(urls);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->urls, urls);
}

TEST_F(HelperFixture, launch_withoutAUsablePath_showsTheAlertAndStartsNothing)
{
    struct Case
    {
        const char *name;
        std::optional<PlistDict> preferences;
        QString alert;
    };
    const QString notSet = QStringLiteral("Logic Pro path not set in tintora preferences");
    const QString notExist = QStringLiteral("Logic Pro path not exist. Please set it in Tintora preferences");
    const Case cases[] = {
        {"no preferences file", std::nullopt, notSet},
        {"no key", PlistDict{{QStringLiteral("kLastSelectedTheme"), QStringLiteral("Neon")}}, notSet},
        {"not text", PlistDict{{QStringLiteral("LogicProPath"), qint64(1)}}, notSet},
        {"empty", PlistDict{{QStringLiteral("LogicProPath"), QString()}}, notSet},
        {"missing on disk", PlistDict{{QStringLiteral("LogicProPath"), home() + "/Nowhere/Logic Pro X.app"}},
         notExist},
    };
    makeController();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ModalResponder::current().alerts.clear();
        QFile::remove(exchange::applicationPreferencesFile());
        if (c.preferences)
            writePreferences(*c.preferences);
        controller->launchLogicPro({});
        EXPECT_EQ(alertTexts(), std::vector<QString>{c.alert});
        EXPECT_EQ(testsupport::ModalResponder::current().alerts.at(0).title, QStringLiteral("Tintora"));
        EXPECT_TRUE(workspace.launches.empty());
        EXPECT_FALSE(controller->suppressRelaunchDetection());
    }
}

TEST_F(HelperFixture, launch_insertsTheLoaderFromTwelveZeroOneOnly)
{
    struct Case
    {
        const char *version;
        bool loaderInstalled;
        bool expectLoader;
    };
    const Case cases[] = {
        {"12.0.1", true, true},   {"12.0.2", true, true},   {"13.1", true, true},    {"12.0.0", true, false},
        {"12.0.1b", true, false}, {"12.0.1", false, false}, {"11.1.0", true, false},
    };
    makeController();
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.loaderInstalled ? " with loader" : " without loader"));
        workspace.launches.clear();
        QFile::remove(exchange::helperLoaderFile());
        const QString loader = c.loaderInstalled ? installLoader() : QString();
        const QString host = makeHost(QStringLiteral("v%1").arg(index++), QString::fromLatin1(c.version));
        writePreferences({{QStringLiteral("LogicProPath"), host}});
        controller->launchLogicPro({});
        ASSERT_EQ(workspace.launches.size(), 1u);
        EXPECT_EQ(workspace.launches[0].bundlePath, host);
        EXPECT_EQ(workspace.launches[0].preload, c.expectLoader ? exchange::helperLoaderFile() : QString());
        EXPECT_TRUE(workspace.launches[0].documents.isEmpty());
    }
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
}

TEST_F(HelperFixture, launch_refusesALoaderOthersCouldHaveChosen)
{
    const QString host = makeHost("Apps", "12.0.1");
    writePreferences({{QStringLiteral("LogicProPath"), host}});
    makeController();
    struct Case
    {
        const char *name;
        std::function<void(const QString &loader)> spoil;
    };
    const Case cases[] = {
        {"group-writable",
         [](const QString &l) {
             ::chmod(QFile::encodeName(l).constData(), 0775);
         }},
        {"other-writable",
         [](const QString &l) {
             ::chmod(QFile::encodeName(l).constData(), 0757);
         }},
        {"folder other-writable",
         [](const QString &l) {
             ::chmod(QFile::encodeName(QFileInfo(l).absolutePath()).constData(), 0777);
         }},
        {"a symbolic link",
         [](const QString &l) {
             QFile::rename(l, l + ".real");
             QFile::link(l + ".real", l);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        workspace.launches.clear();
        QFile::remove(exchange::helperLoaderFile());
        QFile::remove(exchange::helperLoaderFile() + ".real");
        c.spoil(installLoader());
        controller->launchLogicPro({});
        ASSERT_EQ(workspace.launches.size(), 1u);
        EXPECT_EQ(workspace.launches[0].preload, QString()); // started, without the loader
    }
}

TEST_F(HelperFixture, launch_passesDocumentsAndSuppressesDetectionForFiveSeconds)
{
    installLoader();
    const QString host = makeHost("Apps", "12.0.1");
    writePreferences({{QStringLiteral("LogicProPath"), host}});
    makeController();
    const QList<QUrl> urls{QUrl::fromLocalFile("/p/one.logicx"), QUrl::fromLocalFile("/p/two.logicx"),
                           QUrl::fromLocalFile("/p/three.logicx")};
    controller->launchLogicPro(urls);
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].documents,
              (QStringList{"/p/one.logicx", "/p/two.logicx", "/p/three.logicx"}));
    EXPECT_TRUE(controller->suppressRelaunchDetection());
    clock.advance(4.9);
    EXPECT_TRUE(controller->suppressRelaunchDetection());
    clock.advance(0.1);
    EXPECT_FALSE(controller->suppressRelaunchDetection());
}

TEST_F(HelperFixture, launch_withARunningHost_activatesOrOpensIntoIt)
{
    makeController();
    workspace.hosts = {hostProcess(77, makeHost("Apps", "12.0.1"))};
    controller->launchLogicPro({});
    EXPECT_EQ(workspace.activated, std::vector<pid_t>{77});
    EXPECT_TRUE(workspace.opened.empty());

    controller->launchLogicPro({QUrl::fromLocalFile("/p/a.logicx")});
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0].second, QStringList{"/p/a.logicx"});

    workspace.hosts[0].bundlePath.clear(); // a host outside any bundle
    controller->launchLogicPro({QUrl::fromLocalFile("/p/b.logicx")});
    EXPECT_EQ(workspace.opened.size(), 1u);
    EXPECT_TRUE(workspace.launches.empty());
    EXPECT_FALSE(controller->suppressRelaunchDetection());
}

TEST_F(HelperFixture, launchLogic_withARunningHost_saysSoAndStartsNothing)
{
    makeController();
    workspace.hosts = {hostProcess(77, makeHost("Apps", "12.0.1"))};
    controller->launchLogic();
    EXPECT_EQ(alertTexts(), std::vector<QString>{"Logic Pro already running."});
    EXPECT_TRUE(workspace.activated.empty());
    EXPECT_TRUE(workspace.launches.empty());
}

TEST_F(HelperFixture, launch_withTheLoaderBelowASpace_startsWithoutItAndSaysSo)
{
    // LD_PRELOAD would split the path at the space and preload two wrong names.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home() + "/data dir"));
    const QString loader = installLoader();
    ASSERT_TRUE(loader.contains(' '));
    const QString host = makeHost("Apps", "12.0.1");
    writePreferences({{QStringLiteral("LogicProPath"), host}});
    makeController();
    testsupport::ModalResponder::current().alerts.clear();
    controller->launchLogicPro({});
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].preload, QString());
    ASSERT_EQ(alertTexts().size(), 1u);
    EXPECT_TRUE(alertTexts()[0].contains(loader));
}
