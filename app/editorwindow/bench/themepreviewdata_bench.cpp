// The hover preview data of a built-in theme (themePreviewData, which runs on every hover in the
// theme menu) against reading the same file into a tree (treeFromTheme) in the same run. Prints the
// ratio (target: within 2x). Runs in a private HOME over the built application bundle; the theme is
// a built-in one, copied where user themes live. The menu collects symbol lists as the editor's does.
#include "bench/benchisolation.h"
#include "bench/timesreporter.h"
#include "editorpreviewviews.h"
#include "foundation/bundle.h"
#include "foundation/memoryreuse.h"
#include "nstreenodeutility.h"
#include "thememenu.h"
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
}

void BM_themePreviewData(benchmark::State &state)
{
    ThemeMenu menu;
    menu.collectSymbolLists = &editorpreviewviews::collectSymbolLists;
    for (auto _ : state) {
        PlistDict data = menu.themePreviewData(kTheme, false);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_themePreviewData)->Unit(benchmark::kMillisecond);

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
    const double preview = reporter.time("BM_themePreviewData"), tree = reporter.time("BM_treeFromTheme");
    if (preview > 0 && tree > 0)
        std::printf("themePreviewData / treeFromTheme: %.2fx (target: within 2x)\n", preview / tree);
    benchmark::Shutdown();
    return 0;
}
