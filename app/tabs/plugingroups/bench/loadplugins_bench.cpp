// The plug-in groups tab's catalogue over 200 component bundles of 10 entries each (2,000
// plug-ins), against the floor of reading the same Info.plists with plist::readDictionaryFile in
// the same run; prints the ratio (target: within 1.5x). Runs in a temporary home.
#include "bench/benchisolation.h"
#include "bench/timesreporter.h"
#include "componentbundles.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "plugingrouptab.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kBundles = 200;
constexpr int kEntriesPerBundle = 10;

// The floor lists the folder again in each pass, so finding the bundles is timed along with
// parsing them. A bundle whose Info.plist cannot be read adds nothing to the sum.
void readInfoPlists(benchmark::State &state)
{
    const QString folder = standardpaths::audioComponents();
    for (auto _ : state) {
        qsizetype entries = 0;
        const QStringList bundles = QDir(folder).entryList({QStringLiteral("*.component")}, QDir::Dirs);
        for (const QString &bundle : bundles)
            if (const auto info = plist::readDictionaryFile(folder + u'/' + bundle + "/Contents/Info.plist"))
                entries += info->value(QStringLiteral("AudioComponents")).toArray().size();
        // Keeps the sum observable, so the optimiser cannot drop the work that produced it.
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(readInfoPlists)->Unit(benchmark::kMillisecond);

void loadPlugins(benchmark::State &state)
{
    // Built once before the timed loop, so the tab's construction is not part of the measured
    // time.
    PluginGroupTab tab;
    for (auto _ : state) {
        tab.loadPlugins();
        benchmark::DoNotOptimize(tab.allPluginsByManufacturer().size());
    }
}
BENCHMARK(loadPlugins)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application object and so destroyed after it: the folder is removed once
    // QApplication is gone.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    isolateBenchmark(root.path());
    qputenv("TINTORA_SYSTEM_COMPONENTS_DIR", QFile::encodeName(root.path() + QStringLiteral("/system")));
    // Must be set before QApplication is constructed, because Qt picks its platform plug-in there.
    // With "offscreen" the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!componentbundles::writeMany(standardpaths::audioComponents(), kBundles, kEntriesPerBundle)) {
        std::fprintf(stderr, "cannot write the component bundles\n");
        return 1;
    }
    // Both benchmarks read the bundles written above, so the run starts only after that has
    // succeeded.
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.time("readInfoPlists"), load = reporter.time("loadPlugins");
    // The ratio is printed only when both times are positive, which also keeps the division away
    // from zero.
    if (floor > 0 && load > 0)
        std::printf("loadPlugins (%d bundles, %d plug-ins) / reading their Info.plists: %.2fx\n", kBundles,
                    kBundles * kEntriesPerBundle, load / floor);
    benchmark::Shutdown();
    return 0;
}
