// The bundle in stand-in hosts, by both routes: hosts up to 12.0.0 load it as one of their
// plug-ins, hosts from 12.0.1 get it from the loader (inserted with LD_PRELOAD) out of the user's
// data folder. A theme's window title colour reaches the host's window titles; with the built-in
// theme nothing is replaced and the grid settings are still watched.

#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "testsupport/hostfixture.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

QString install(const char *version)
{
    const hostinstaller::Result r =
        hostinstaller::install(QString::fromLatin1(version), standardpaths::applications());
    EXPECT_TRUE(r) << r.error.toStdString();
    return r.bundlePath;
}

struct HostRun
{
    int titleRedPixels = -1;
    bool watchesGridFile = false;
    QString stderrText;
};

enum class Route { PlugIn, Loader };

HostRun runHost(const char *version, const char *theme, Route route = Route::PlugIn)
{
    HostRun run;
    const QString app = install(version);
    // Where each route finds the bundle: the host's plug-in folder, or the folder the loader reads.
    const QString bundle =
        route == Route::PlugIn ? testsupport::plugInHelperBundle(app) : testsupport::loaderHelperBundle();
    QDir(bundle).removeRecursively();
    EXPECT_TRUE(testsupport::copyFolder(QStringLiteral(TINTORA_HELPER_BUNDLE), bundle));
    EXPECT_TRUE(testsupport::selectTheme(QLatin1String(theme)));
    EXPECT_TRUE(testsupport::writePlistEntries(
        exchange::pluginHelperFile(),
        QStringLiteral("<key>windowTitleColor</key><string>sRGBColor:{255,0,0,100}</string>")));
    EXPECT_TRUE(testsupport::writePlistEntries(exchange::gridSettingsFile(),
                                               QStringLiteral("<key>enabled</key><true/>")));

    HostProcess host(app);
    HostProcess::Options options;
    if (route == Route::Loader)
        options.preload = QStringLiteral(TINTORA_LOADER_LIBRARY);
    if (!host.start(options)) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return run;
    }
    const std::optional<QJsonObject> state = host.request(QStringLiteral("state"));
    const std::optional<QJsonObject> render =
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("arrange")}});
    if (state) {
        // The watch holds a descriptor of the settings file.
        const std::string fds =
            "/proc/" + std::to_string(state->value(QStringLiteral("pid")).toInteger()) + "/fd";
        const std::string wanted =
            QFile::encodeName(QFileInfo(exchange::gridSettingsFile()).canonicalFilePath()).toStdString();
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(fds, error))
            if (std::filesystem::read_symlink(entry.path(), error) == wanted)
                run.watchesGridFile = true;
    }
    if (render) {
        const QImage image = QImage::fromData(
            QByteArray::fromBase64(render->value(QStringLiteral("png")).toString().toLatin1()));
        run.titleRedPixels = 0;
        // The title bar: the top 22 points.
        for (int y = 0; y < std::min(22, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0))
                    ++run.titleRedPixels;
    }
    EXPECT_TRUE(host.quit());
    run.stderrText = host.standardError();
    return run;
}

TEST(BundleEndToEnd, themeColoursTheWindowTitles)
{
    for (const char *version : {"10.8.1", "11.0.1"}) {
        SCOPED_TRACE(version);
        const HostRun run = runHost(version, "Midnight");
        EXPECT_GT(run.titleRedPixels, 0) << run.stderrText.toStdString();
        EXPECT_TRUE(run.watchesGridFile);
    }
}

TEST(BundleEndToEnd, loaderRoute_themeColoursTheWindowTitles)
{
    for (const char *version : {"12.0.1", "13.0"}) {
        SCOPED_TRACE(version);
        const HostRun run = runHost(version, "Midnight", Route::Loader);
        EXPECT_GT(run.titleRedPixels, 0) << run.stderrText.toStdString();
        EXPECT_TRUE(run.watchesGridFile);
        EXPECT_FALSE(run.stderrText.contains(QStringLiteral("Failed to load bundle")))
            << run.stderrText.toStdString();
    }
}

TEST(BundleEndToEnd, loaderRoute_defaultThemeReplacesNothingButWatchesTheGrid)
{
    const HostRun run = runHost("12.0.1", "Default", Route::Loader);
    EXPECT_EQ(run.titleRedPixels, 0) << run.stderrText.toStdString();
    EXPECT_TRUE(run.watchesGridFile);
}

TEST(BundleEndToEnd, defaultThemeReplacesNothingButWatchesTheGrid)
{
    const HostRun run = runHost("11.0.1", "Default");
    EXPECT_EQ(run.titleRedPixels, 0) << run.stderrText.toStdString();
    EXPECT_TRUE(run.watchesGridFile);
}

} // namespace
