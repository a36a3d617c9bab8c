// The host's named-colour route, colorWithCatalogName:colorName: with the main bundle's catalogue,
// through the bundle's replacement and through the host's own lookup, for three names: one the
// theme has (theme hit), one only the main catalogue has (host fall-through) and one only the
// shared resources framework has (resources fall-through); prints each route against the host's
// own lookup of the same name (target: the fall-throughs within 2x). Runs in a temporary home.
// On a shared machine run it with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true:
// the ratios then compare runs made at the same time rather than minutes apart.

#include "bench/benchisolation.h"
#include "bench/timesreporter.h"
#include "categorytable.h"
#include "common/exchangepaths.h"
#include "hostkit/hostservices.h"
#include "loaderclass.h"
#include "testsupport/hostkitfixtures.h"
#include "testsupport/plistentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using rt::operator""_sel;

const char *const kNames[] = {"ThemedColour", "HostColour", "ResourcesColour"};

void lookUp(benchmark::State &state, rt::Sel selector)
{
    rt::Class *colorClass = rt::lookUpClass("NSColor");
    const hk::Obj catalog = hk::str("#$assets-mainBundleID");
    const hk::Obj name = hk::str(kNames[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(rt::send<hk::Obj>(colorClass, selector, catalog, name));
}

// After the swap the replacing selector runs the host's own lookup.
void hostOwn(benchmark::State &state)
{
    lookUp(state, "customColorWithCatalogName:colorName:"_sel);
}
BENCHMARK(hostOwn)->Arg(0)->Arg(1)->Arg(2);

void replacement(benchmark::State &state)
{
    lookUp(state, "colorWithCatalogName:colorName:"_sel);
}
BENCHMARK(replacement)->Arg(0)->Arg(1)->Arg(2);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    isolateBenchmark(root.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // A host whose main catalogue and shared resources framework hold a few hundred colours, so
    // that a lookup searches as in a real catalogue.
    std::vector<hktest::CatalogColor> mainColours, resourceColours;
    for (int i = 0; i < 300; ++i) {
        mainColours.push_back({QStringLiteral("Main%1").arg(i), {0.1, 0.2, 0.3, 1}});
        resourceColours.push_back({QStringLiteral("Resource%1").arg(i), {0.3, 0.2, 0.1, 1}});
    }
    mainColours.push_back({QStringLiteral("ThemedColour"), {0.5, 0.5, 0.5, 1}});
    mainColours.push_back({QStringLiteral("HostColour"), {0.6, 0.6, 0.6, 1}});
    resourceColours.push_back({QStringLiteral("ResourcesColour"), {0.7, 0.7, 0.7, 1}});
    const QString host = hktest::makeHost(root.path());
    hktest::writeCatalog(host + QStringLiteral("/Contents/Resources/Assets.car"), mainColours);
    hktest::makeFramework(host, QStringLiteral("MAResources"),
                          QStringLiteral("com.apple.music.apps.MAResources"), resourceColours);
    for (const char *framework : {"MAGUI", "MAToolKit", "MAMixer", "MALoopBrowser", "MALiveLoopsUI"})
        hktest::makeFramework(host, QLatin1String(framework),
                              QStringLiteral("com.apple.") + QLatin1String(framework));
    hk::setMainBundlePath(host);

    if (!testsupport::writePlistEntries(
            exchange::applicationPreferencesFile(),
            QStringLiteral("<key>kLastSelectedTheme</key><string>Night</string>")))
        return 1;
    QString theme = QStringLiteral("<key>ThemedColour</key><string>sRGBColor:{10, 20, 30, 100}</string>");
    for (int i = 0; i < 400; ++i)
        theme += QStringLiteral("<key>ThemeKey%1</key><string>sRGBColor:{1, 2, 3, 100}</string>").arg(i);
    if (!testsupport::writePlistEntries(exchange::pluginHelperFile(), theme))
        return 1;

    bundle::registerLoaderClass();
    bundle::registerRows(bundle::categoryTable());
    for (const bundle::CategoryRow &row : bundle::categoryTable())
        if (QLatin1String(row.categoryClass) == QLatin1String("NSColor"))
            bundle::installRow(row, {});
    // Each name answers what its route should, before anything is timed.
    rt::Class *colorClass = rt::lookUpClass("NSColor");
    for (const char *name : kNames)
        if (!rt::send<hk::Obj>(colorClass, "colorWithCatalogName:colorName:"_sel,
                               hk::str("#$assets-mainBundleID"), hk::str(name))) {
            std::fprintf(stderr, "no colour for %s\n", name);
            return 1;
        }

    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char *const labels[] = {"theme hit", "host fall-through", "resources fall-through"};
    for (int i = 0; i < 3; ++i) {
        const double own = reporter.time("hostOwn/" + std::to_string(i));
        const double replaced = reporter.time("replacement/" + std::to_string(i));
        if (own > 0 && replaced > 0)
            std::printf("%s / host's own lookup of the same name: %.2fx\n", labels[i], replaced / own);
    }
    benchmark::Shutdown();
    return 0;
}
