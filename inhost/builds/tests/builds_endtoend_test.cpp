// The bundle's builds in stand-in hosts of every release: the selector loads the build that serves
// the host (by the host's plug-in route up to 12.0.0, by the loader from 12.0.1), a build forced
// into a host lacking one of its classes fails with one log line naming it, and with the built-in
// theme no build replaces anything.

#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "testsupport/hostfixture.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Starts one host process for a version, watches what the bundle does inside it and condenses that
// into a HostRun, which the tests compare with the build expected for the version. The theme,
// title colour and grid settings are written before the start, because the bundle's selector runs
// as soon as its code is loaded. The loaded libraries, open descriptors and rendered window are
// examined while the host is alive, and its log is read after it has quit. A run that stops early
// returns a partly filled result along with a recorded test failure.
struct HostRun
{
    QStringList buildCode; // the build code files mapped in the host
    // Stays -1 when no image arrived, which differs from the 0 of a rendered window without red,
    // so a test that expects 0 also proves that the host rendered.
    int titleRedPixels = -1;
    bool watchesGridFile = false;
    QStringList failureLines;
    QString stderrText;
};

// From 12.0.1 the loader brings the bundle in; older hosts load it among their plug-ins.
bool byLoader(const QString &version)
{
    // Versions match by exact text. A new loader version in the tests must be added here too, or
    // its bundle is put among the plug-ins and the loader is not preloaded.
    return QStringList{QStringLiteral("12.0.1"), QStringLiteral("12.2.1"), QStringLiteral("12.3.0"),
                       QStringLiteral("13.0")}
        .contains(version);
}

// A null forcedBuild leaves the choice to the host's version. The checks inside are EXPECT and
// ADD_FAILURE because ASSERT returns without a value and so cannot be used in a function that
// returns one.
HostRun runHost(const QString &version, const char *theme, const char *forcedBuild = nullptr)
{
    HostRun run;
    const hostinstaller::Result installed = hostinstaller::install(version, standardpaths::applications());
    EXPECT_TRUE(installed) << installed.error.toStdString();
    const QString bundle = byLoader(version) ? testsupport::loaderHelperBundle()
                                             : testsupport::plugInHelperBundle(installed.bundlePath);
    // Clears what an earlier run left at the destination, so that the folder holds the files of
    // the bundle under test and nothing else.
    QDir(bundle).removeRecursively();
    EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
    EXPECT_TRUE(testsupport::selectTheme(QLatin1String(theme)));
    // Pure red, so that the rendered title can be counted by exact comparison with qRgb(255, 0,
    // 0).
    EXPECT_TRUE(testsupport::writePlistEntries(
        exchange::pluginHelperFile(),
        QStringLiteral("<key>windowTitleColor</key><string>sRGBColor:{255,0,0,100}</string>")));
    EXPECT_TRUE(testsupport::writePlistEntries(exchange::gridSettingsFile(),
                                               QStringLiteral("<key>enabled</key><true/>")));

    HostProcess host(installed.bundlePath);
    HostProcess::Options options;
    if (byLoader(version))
        options.preload = QStringLiteral(TINTORA_LOADER_LIBRARY);
    options.environment = QProcessEnvironment::systemEnvironment();
    // The selector puts a forced build before the host's version, so a value inherited from the
    // shell that runs the tests would change every unforced run.
    options.environment.remove(QStringLiteral("TINTORA_TEST_HELPER_BUILD"));
    if (forcedBuild)
        options.environment.insert(QStringLiteral("TINTORA_TEST_HELPER_BUILD"), QLatin1String(forcedBuild));
    if (!host.start(options)) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return run;
    }
    const std::optional<QJsonObject> state = host.request(QStringLiteral("state"));
    const std::optional<QJsonObject> render =
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("arrange")}});
    if (state) {
        // The selector itself lies in Contents/MacOS, so filtering on Contents/Frameworks leaves
        // just the code files of builds.
        for (const QJsonValue &library : state->value(QStringLiteral("libraries")).toArray()) {
            const QString path = library.toString();
            if (path.contains(QLatin1String("TintoraHelper.bundle/Contents/Frameworks/")))
                run.buildCode.append(QFileInfo(path).fileName());
        }
        // The grid settings watch holds a descriptor of the settings file.
        const std::string fds =
            "/proc/" + std::to_string(state->value(QStringLiteral("pid")).toInteger()) + "/fd";
        // The link targets under /proc are resolved paths, so the settings file's path is resolved
        // as well before the two are compared.
        const std::string wanted =
            QFile::encodeName(QFileInfo(exchange::gridSettingsFile()).canonicalFilePath()).toStdString();
        std::error_code error;
        // With the error code, a descriptor that closes between the listing and the reading of its
        // link gives an empty path instead of an exception.
        for (const auto &entry : std::filesystem::directory_iterator(fds, error))
            if (std::filesystem::read_symlink(entry.path(), error) == wanted)
                run.watchesGridFile = true;
    }
    if (render) {
        const QImage image = QImage::fromData(
            QByteArray::fromBase64(render->value(QStringLiteral("png")).toString().toLatin1()));
        run.titleRedPixels = 0;
        // Red below the top 22 rows is not counted. The minimum keeps the loop inside a shorter
        // image, and an image that could not be decoded has height 0.
        for (int y = 0; y < std::min(22, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0))
                    ++run.titleRedPixels;
    }
    EXPECT_TRUE(host.quit());
    // Read after the quit, so that lines written while the host shuts down are included.
    run.stderrText = host.standardError();
    for (const QString &line : run.stderrText.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("Failed to load bundle")))
            run.failureLines.append(line);
    return run;
}

} // namespace

TEST(BuildsEndToEnd, eachHostLoadsItsBuild)
{
    // The versions sit on both sides of each change of build: 10.7.4 still takes the 10.7 code
    // while 10.7.5 takes its own, and 11.0.1 still takes the 10.8 code while 11.1.0 takes the
    // next.
    const struct
    {
        const char *version;
        const char *codeFile;
    } cases[] = {
        {"10.5.0", "TintoraHelperOldest.so"}, {"10.6.3", "TintoraHelperOldest.so"},
        {"10.7.0", "TintoraHelper10_7.so"},   {"10.7.4", "TintoraHelper10_7.so"},
        {"10.7.5", "TintoraHelper10_7_5.so"}, {"10.7.9", "TintoraHelper10_7_5.so"},
        {"10.8", "TintoraHelper10_8.so"},     {"11.0.1", "TintoraHelper10_8.so"},
        {"11.1.0", "TintoraHelper11_1.so"},   {"11.2.0", "TintoraHelper11_1.so"},
        {"12.0.0", "TintoraHelper11_1.so"},   {"12.0.1", "TintoraHelper11_1.so"},
        {"12.2.1", "TintoraHelper11_1.so"},   {"12.3.0", "TintoraHelper11_1.so"},
        {"13.0", "TintoraHelper11_1.so"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const HostRun run = runHost(QString::fromLatin1(c.version), "Midnight");
        // Comparing the whole list also catches a second build mapped beside the right one.
        EXPECT_EQ(run.buildCode, QStringList{QLatin1String(c.codeFile)}) << run.stderrText.toStdString();
        EXPECT_TRUE(run.failureLines.isEmpty()) << run.stderrText.toStdString();
        // Entered once: the store colours the window titles and the grid settings are watched.
        EXPECT_GT(run.titleRedPixels, 0);
        EXPECT_TRUE(run.watchesGridFile);
    }
}

TEST(BuildsEndToEnd, forcedBuild_failsWithOneLineNamingTheMissingClass)
{
    // Each host is given the build one step newer than its own: 10.7.9 normally takes 10.7.5, and
    // 11.0.1 takes 10.8. The missing class is one that the newer build binds and the older build
    // does not.
    const struct
    {
        const char *version;
        const char *build;
        const char *missingClass;
    } cases[] = {
        {"10.7.9", "10.8", "LiveLoopsGeneralColors"},
        {"11.0.1", "11.1", "LiveLoopsRowTriggerColorUtility"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const HostRun run = runHost(QString::fromLatin1(c.version), "Midnight", c.build);
        // Stops the test here on a wrong count, since the next check indexes the first line.
        ASSERT_EQ(run.failureLines.size(), 1) << run.stderrText.toStdString();
        EXPECT_TRUE(run.failureLines[0].contains(QLatin1String(c.missingClass)))
            << run.failureLines[0].toStdString();
        // Nothing of the build stays, and the host runs uncoloured.
        EXPECT_TRUE(run.buildCode.isEmpty());
        EXPECT_EQ(run.titleRedPixels, 0);
        EXPECT_FALSE(run.watchesGridFile);
    }
}

TEST(BuildsEndToEnd, defaultTheme_noBuildReplacesAnything)
{
    // One host per build.
    for (const char *version : {"10.6.3", "10.7.0", "10.7.9", "11.0.1", "12.0.1"}) {
        SCOPED_TRACE(version);
        const HostRun run = runHost(QString::fromLatin1(version), "Default");
        EXPECT_EQ(run.buildCode.size(), 1) << run.stderrText.toStdString();
        // The red title colour was written for this run as well, so zero shows that the build left
        // it unused under this theme.
        EXPECT_EQ(run.titleRedPixels, 0);
        // Whatever the theme, every build watches the grid settings.
        EXPECT_TRUE(run.watchesGridFile);
    }
}
