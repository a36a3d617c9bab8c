// The arrange window of a stand-in host (20 tracks, 40 regions) drawn by the host alone, then with
// the bundle's arrange colouring in track colours and the grid overlay in mode 1, in steady state;
// prints the ratio. The host's own drawing runs first: the bundle's replacements stay for the
// process. Runs in a temporary home: the host installation and the settings files go there. Run it
// with TINTORA_STANDIN_HOST=build/bin/standin-host (the installer copies that program).

#include "arrangeviewcolouring.h"
#include "arrangewindow.h"
#include "bench/benchisolation.h"
#include "bench/standinbench.h"
#include "bench/timesreporter.h"
#include "categorytable.h"
#include "common/exchangepaths.h"
#include "foundation/memoryreuse.h"
#include "foundation/standardpaths.h"
#include "gridsettingsreader.h"
#include "hostapplication.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "loaderclass.h"
#include "testsupport/plistentries.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

HostApplication *g_host = nullptr;

void hostAlone(benchmark::State &state)
{
    const standin::Obj window = g_host->window(QStringLiteral("arrange"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(standin::renderArrangeContent(window));
        hk::testing::drainMainQueue();
    }
}
BENCHMARK(hostAlone)->Unit(benchmark::kMillisecond);

void installArrangeColouring()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bundle::registerLoaderClass();
    bundle::registerArrangeViewThemeSupport();
    bundle::registerRows(bundle::categoryTable());
    bundle::InstallOptions options;
    options.useTrackColorAsArrangeStripBackground = true;
    for (const bundle::CategoryRow &row : bundle::categoryTable())
        if (QLatin1String(row.categoryClass) == QLatin1String("MAView"))
            bundle::installRow(row, options);
    QorvGridSettingsReader::sharedReader().reloadSettings();
}

void withTrackColoursAndGrid(benchmark::State &state)
{
    installArrangeColouring();
    const standin::Obj window = g_host->window(QStringLiteral("arrange"));
    // Steady state: the region colours sampled once before timing.
    standin::renderArrangeContent(window);
    hk::testing::drainMainQueue();
    for (auto _ : state) {
        benchmark::DoNotOptimize(standin::renderArrangeContent(window));
        hk::testing::drainMainQueue();
    }
}
BENCHMARK(withTrackColoursAndGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the stand-in host does
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    isolateBenchmark(root.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString bundle = standinbench::installHost(QStringLiteral("10.8.1"), standardpaths::applications());
    if (bundle.isEmpty())
        return 1;
    hk::setMainBundlePath(bundle);
    if (!standinbench::writeThemeSettings(
            QStringLiteral("<key>useTrackColorAsArrangeStripBackground</key><true/>"
                           "<key>EmptyAreaBelow</key><string>sRGBColor:{20, 20, 20, 100}</string>"
                           "<key>ArrangeWorkspaceColor</key><string>sRGBColor:{10, 30, 50, 100}</string>")))
        return 1;
    if (!testsupport::writePlistEntries(
            exchange::gridSettingsFile(),
            QStringLiteral("<key>enabled</key><true/><key>colorMode</key><integer>1</integer>")))
        return 1;
    const std::unique_ptr<HostApplication> host =
        standinbench::launchWithSong(standinbench::arrangeSong(true));
    if (!host)
        return 1;
    g_host = host.get();

    TimesReporter reporter;
    standinbench::runHostOwnFirst(reporter, "hostAlone");
    const double alone = reporter.time("hostAlone"), themed = reporter.time("withTrackColoursAndGrid");
    if (alone > 0 && themed > 0)
        std::printf("arrange window with track colours and grid / host alone: %.2fx\n", themed / alone);
    benchmark::Shutdown();
    return 0;
}
