// One slider movement rewrites the grid settings file: GridSettings::set of one key (read, parse,
// change, encode, atomic write) against the bare atomic write of the same bytes, in the same run.
#include "bench/benchisolation.h"
#include "bench/timesreporter.h"
#include "foundation/atomicfile.h"
#include "foundation/plistio.h"
#include "gridsettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

void BM_GridSettingsSet(benchmark::State &state)
{
    double value = 0.0;
    for (auto _ : state) {
        value = value >= 1.0 ? 0.0 : value + 0.001; // a drag: a new value each time
        if (!GridSettings::set(QStringLiteral("barOpacity"), value))
            state.SkipWithError("the grid settings cannot be written");
    }
}
BENCHMARK(BM_GridSettingsSet)->Unit(benchmark::kMicrosecond);

void BM_BareAtomicWrite(benchmark::State &state)
{
    const QByteArray bytes = plist::serialize(PlistValue(GridSettings::load()));
    const QString path = GridSettings::url();
    for (auto _ : state)
        benchmark::DoNotOptimize(atomicfile::write(path, bytes));
}
BENCHMARK(BM_BareAtomicWrite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    isolateBenchmark(root.path());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!GridSettings::seedDefaultsIfNeeded()) // the file as a first run leaves it, about twenty values
        std::abort();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double set = reporter.time("BM_GridSettingsSet"), bare = reporter.time("BM_BareAtomicWrite");
    if (set > 0 && bare > 0)
        std::printf("GridSettings::set / bare atomic write: %.2fx (target: within 2x)\n", set / bare);
    benchmark::Shutdown();
    return 0;
}
