// The arrange track headers of a stand-in host (20 tracks) drawn by the host alone, then with the
// 11.1 build's strips in track colours as host 12.3 draws them (rows from the track-layout cache)
// and as 12.2.1 draws them (rows from the accessibility elements in each draw), in one run. The
// cache's refresh, queued by each draw, runs outside the timed draw as it does in the host (on the
// main queue after drawing). The host's own drawing runs first: the bundle's replacements stay for
// the process. Also times, on its own, the host's drawing into the narrow bitmap the track colours
// are read from, which every draw with strips in track colours repeats. Prints both forms against
// the host's own drawing and the bundle's own share of the 12.3 form (the target: that form less
// the second drawing), on real and on CPU time. Runs in a temporary home.
// Run it with TINTORA_STANDIN_HOST=build/bin/standin-host (the installer copies that program).

#include "bench/benchisolation.h"
#include "bench/standinbench.h"
#include "bench/timesreporter.h"
#include "buildtables.h"
#include "categorytable.h"
#include "foundation/memoryreuse.h"
#include "foundation/standardpaths.h"
#include "hostapplication.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "loaderclass.h"
#include "versionswitched.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using rt::operator""_sel;

HostApplication *g_host = nullptr;
QString g_host12_3;
QString g_host12_2_1;

standin::Obj findView(rt::Id view, const char *className)
{
    if (rt::classOf(view) == rt::lookUpClass(className))
        return standin::Obj(view);
    for (const standin::Obj &child : hk::items(rt::send<standin::Obj>(view, "subviews"_sel)))
        if (const standin::Obj found = findView(child.get(), className))
            return found;
    return {};
}

standin::Obj trackHeaders()
{
    const standin::Obj window = g_host->window(QStringLiteral("arrange"));
    return findView(rt::send<standin::Obj>(window, "contentView"_sel).get(), "ArrangeTrackHeaderSectionView");
}

// The header section drawn as the window would draw it.
void drawHeaders(rt::Id view)
{
    const rt::Rect bounds = rt::send<rt::Rect>(view, "bounds"_sel);
    const standin::Obj bitmap =
        rt::send<standin::Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
    rt::send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap.get());
    benchmark::DoNotOptimize(bitmap.get());
}

void timedDraws(benchmark::State &state)
{
    const standin::Obj headers = trackHeaders();
    // Steady state: the cache filled (12.3) before timing.
    drawHeaders(headers.get());
    hk::testing::drainMainQueue();
    for (auto _ : state) {
        drawHeaders(headers.get());
        state.PauseTiming();
        hk::testing::drainMainQueue();
        state.ResumeTiming();
    }
}

void hostAlone(benchmark::State &state)
{
    timedDraws(state);
}
BENCHMARK(hostAlone)->Unit(benchmark::kMicrosecond);

// What the colour read adds to each draw, timed on its own: the host's own drawing of the headers
// into an 18-point-wide bitmap, as the bundle does it to read the track colours.
void hostIntoColourBitmap(benchmark::State &state)
{
    const standin::Obj headers = trackHeaders();
    const rt::Rect bounds = rt::send<rt::Rect>(headers, "bounds"_sel);
    const standin::Obj bitmap = rt::send<standin::Obj>(headers, "bitmapImageRepForCachingDisplayInRect:"_sel,
                                                       rt::Rect{{0, 0}, {32, bounds.size.height}});
    const rt::Id contextClass = rt::lookUpClass("NSGraphicsContext");
    for (auto _ : state) {
        rt::send(contextClass, "saveGraphicsState"_sel);
        const standin::Obj context =
            rt::send<standin::Obj>(contextClass, "graphicsContextWithBitmapImageRep:"_sel, bitmap.get());
        rt::send(contextClass, "setCurrentContext:"_sel, context.get());
        rt::send(headers, "drawRect:"_sel, rt::Rect{{0, 0}, {18, bounds.size.height}});
        rt::send(contextClass, "restoreGraphicsState"_sel);
    }
}
BENCHMARK(hostIntoColourBitmap)->Unit(benchmark::kMicrosecond);

void installStrips()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bundle::registerLoaderClass(helperbuilds::table11_1From11_2());
    helperbuilds::registerVersionSwitchedMethods();
    bundle::registerRows(helperbuilds::table11_1From11_2());
    bundle::InstallOptions options;
    options.useTrackColorAsArrangeStripBackground = true;
    for (const bundle::CategoryRow &row : helperbuilds::table11_1From11_2())
        if (QLatin1String(row.categoryClass) == QLatin1String("MAView"))
            bundle::installRow(row, options);
}

void cachedOn12_3(benchmark::State &state)
{
    installStrips();
    hk::setMainBundlePath(g_host12_3);
    timedDraws(state);
}
BENCHMARK(cachedOn12_3)->Unit(benchmark::kMicrosecond);

void accessibilityOn12_2_1(benchmark::State &state)
{
    installStrips();
    hk::setMainBundlePath(g_host12_2_1);
    timedDraws(state);
}
BENCHMARK(accessibilityOn12_2_1)->Unit(benchmark::kMicrosecond);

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

    QString bundles[2];
    const char *versions[2] = {"12.3.0", "12.2.1"};
    for (int i = 0; i < 2; ++i) {
        const QString folder = QDir(root.path()).filePath(QStringLiteral("Hosts%1").arg(i));
        bundles[i] = standinbench::installHost(QString::fromLatin1(versions[i]), folder);
        if (bundles[i].isEmpty())
            return 1;
    }
    g_host12_3 = bundles[0];
    g_host12_2_1 = bundles[1];
    hk::setMainBundlePath(g_host12_3);
    if (!standinbench::writeThemeSettings(
            QStringLiteral("<key>useTrackColorAsArrangeStripBackground</key><true/>"
                           "<key>EmptyAreaBelow</key><string>sRGBColor:{20, 20, 20, 100}</string>")))
        return 1;
    const std::unique_ptr<HostApplication> host =
        standinbench::launchWithSong(standinbench::arrangeSong(false));
    if (!host)
        return 1;
    g_host = host.get();
    if (!trackHeaders()) {
        std::fprintf(stderr, "no track header view in the arrange window\n");
        return 1;
    }

    TimesReporter reporter;
    standinbench::runHostOwnFirst(reporter, "hostAlone|hostIntoColourBitmap");
    // The bundle's own share: the cache form less the host's second drawing into the colour-reading
    // bitmap, which reading the track colours requires of any implementation.
    const auto report = [](const char *clock, double alone, double colourBitmap, double cached,
                           double reading) {
        if (alone <= 0 || colourBitmap <= 0 || cached <= 0 || reading <= 0)
            return;
        std::printf("%s time:\n", clock);
        std::printf("  track headers, 12.3 cache / host alone: %.2fx\n", cached / alone);
        std::printf("  track headers, 12.2.1 accessibility in each draw / host alone: %.2fx\n",
                    reading / alone);
        std::printf("  the host's own drawing into the colour-reading bitmap / host alone: %.2fx\n",
                    colourBitmap / alone);
        std::printf("  the bundle's own work on 12.3 (cache form less that drawing) / host alone: %.2fx "
                    "(target: within 0.3x)\n",
                    (cached - alone - colourBitmap) / alone);
    };
    report("real", reporter.time("hostAlone"), reporter.time("hostIntoColourBitmap"),
           reporter.time("cachedOn12_3"), reporter.time("accessibilityOn12_2_1"));
    report("CPU", reporter.cpuTime("hostAlone"), reporter.cpuTime("hostIntoColourBitmap"),
           reporter.cpuTime("cachedOn12_3"), reporter.cpuTime("accessibilityOn12_2_1"));
    benchmark::Shutdown();
    return 0;
}
