// Opening a full theme in the editor window (selectTheme: the tree, its visibility and colour
// counts, the model's palette and grid, the controls) against reading the same file into a tree
// (treeFromTheme) in the same run. Prints the ratio (target: within 3x). Runs in a private HOME
// over the built application bundle; the theme is a built-in one, copied where user themes live.
#include "bench/benchisolation.h"
#include "bench/timesreporter.h"
#include "foundation/bundle.h"
#include "foundation/memoryreuse.h"
#include "nstreenodeutility.h"
#include "previewviewcontroller.h"
#include "utility.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kTheme = QStringLiteral("Ember");
QString g_path;
std::unique_ptr<PreviewViewController> g_controller;

void prepare()
{
    const QString source =
        Bundle::main().resourcePath() + QStringLiteral("/theme/") + kTheme + QStringLiteral(".qorvt");
    g_path =
        Utility::sharedInstance().getThemeFolderPath() + QLatin1Char('/') + kTheme + QStringLiteral(".qorvt");
    if (!QFile::copy(source, g_path) || !NSTreeNodeUtility::sharedInstance().treeFromTheme(g_path)) {
        std::fprintf(stderr, "no built-in theme %s in the bundle\n", qPrintable(kTheme));
        std::exit(1);
    }
    g_controller = std::make_unique<PreviewViewController>();
}

void BM_selectTheme(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_controller->selectTheme(kTheme));
    }
    state.counters["windows"] = double(g_controller->rootTreeNode()->childNodes().size());
}
BENCHMARK(BM_selectTheme)->Unit(benchmark::kMillisecond);

void BM_treeFromTheme(benchmark::State &state)
{
    for (auto _ : state) {
        NSTreeNode::Ptr tree = NSTreeNodeUtility::sharedInstance().treeFromTheme(g_path);
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_treeFromTheme)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the application does
    QTemporaryDir root;
    isolateBenchmark(root.path());
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_BUILT_BUNDLE_DIR, 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double select = reporter.time("BM_selectTheme"), tree = reporter.time("BM_treeFromTheme");
    if (select > 0 && tree > 0)
        std::printf("selectTheme / treeFromTheme: %.2fx (target: within 3x)\n", select / tree);
    g_controller.reset();
    benchmark::Shutdown();
    return 0;
}
