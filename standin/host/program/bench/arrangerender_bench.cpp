// The arrange window drawn as the host draws it, every view and getter reached through message
// send, against the same drawing with views and getters called directly; prints the ratio.
// Runs in a temporary home: the host installation and its preferences go there.

#include "arrangewindow.h"
#include "bench/benchisolation.h"
#include "bench/standinbench.h"
#include "bench/timesreporter.h"
#include "foundation/memoryreuse.h"
#include "foundation/standardpaths.h"
#include "hostapplication.h"
#include "hostkit/hostservices.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

HostApplication *g_host = nullptr;

void arrangeThroughRuntime(benchmark::State &state)
{
    const standin::Obj window = g_host->window(QStringLiteral("arrange"));
    for (auto _ : state)
        benchmark::DoNotOptimize(standin::renderArrangeContent(window));
}
BENCHMARK(arrangeThroughRuntime)->Unit(benchmark::kMillisecond);

void arrangeCalledDirectly(benchmark::State &state)
{
    const standin::Obj window = g_host->window(QStringLiteral("arrange"));
    for (auto _ : state)
        benchmark::DoNotOptimize(standin::renderArrangeContentDirectly(window));
}
BENCHMARK(arrangeCalledDirectly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the stand-in host and the application do
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    isolateBenchmark(root.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString bundle = standinbench::installHost(QStringLiteral("12.0.1"), standardpaths::applications());
    if (bundle.isEmpty())
        return 1;
    hk::setMainBundlePath(bundle);
    HostApplication host({});
    if (!host.launch())
        return 1;
    g_host = &host;

    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double sent = reporter.time("arrangeThroughRuntime"),
                 called = reporter.time("arrangeCalledDirectly");
    if (sent > 0 && called > 0)
        std::printf("arrange window through the runtime / called directly: %.2fx\n", sent / called);
    benchmark::Shutdown();
    return 0;
}
