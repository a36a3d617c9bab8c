// Building the full push to a preview page (the variable map's encoding, the symbol lists and both
// script texts) on the full default tree and key path list, against the model's cssVariableValues
// in the same run. Prints the ratio (target: within 1.5x). Runs in a private HOME over the built
// application bundle.
#include "bench/timesreporter.h"
#include "foundation/bundle.h"
#include "keypathlist.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "previewscripts.h"
#include "symbollists.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Times two stages of a preview page's update on one shared theme: computing the variable values,
// and turning a stored copy of them into script text along with the symbol lists. The setup step
// loads the tree, builds the model over it and keeps the resulting map in globals that the
// benchmarks read. The main function has to set the environment before the application starts and
// finish the setup before the benchmarks run; it then divides the two reported times.
class Holder final : public PreviewController
{
public:
    NSTreeNode::Ptr root;
    QString selectedThemeName() const override { return QStringLiteral("Bench"); }
    bool isStoreThemeSelected() const override { return false; }
    NSTreeNode *rootTreeNode() const override { return root.get(); }
    QString themeFilePath() const override { return {}; }
    UndoManager *undoManager() const override { return nullptr; }
};

std::shared_ptr<Holder> g_theme;
std::unique_ptr<PreviewModel> g_model;
CssVariables g_css;

void prepare()
{
    g_theme = std::make_shared<Holder>();
    g_theme->root = NSTreeNodeUtility::sharedInstance().defaultTree();
    // Without a tree or key paths the run ends with exit code 1, so no ratio is printed for empty
    // work.
    if (!g_theme->root || keypathlist::keyPathList().isEmpty()) {
        std::fprintf(stderr, "no default tree or key path list in the bundle\n");
        std::exit(1);
    }
    g_model = std::make_unique<PreviewModel>(g_theme);
    g_model->loadRegionPaletteValues();
    g_model->loadGridSettings();
    // Computed once here, so the script benchmark times the encoding of the map and not its
    // computation.
    g_css = g_model->cssVariableValues();
}

void BM_cssVariableValues(benchmark::State &state)
{
    for (auto _ : state) {
        const CssVariables css = g_model->cssVariableValues();
        // Using the size keeps the optimizer from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(css.size());
    }
}
BENCHMARK(BM_cssVariableValues)->Unit(benchmark::kMicrosecond);

void BM_initializeVarColorsScripts(benchmark::State &state)
{
    const SymbolOptionTable options(keypathlist::keyPathList()); // built once per list, as the view does
    // The elements and the folder are prepared outside the loop, so their cost is not timed.
    const PlistArray elements = symbollists::readSvgKeyPathList();
    const QString folder = Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources");
    qsizetype length = 0;
    for (auto _ : state) {
        const QString colors = previewscripts::initializeVarColors(previewscripts::encodeVariableMap(g_css));
        // The lists start out new on every pass, so no pass works on the results of the one
        // before.
        SymbolLists lists;
        symbollists::collectSymbolLists(g_theme->root.get(), elements, folder, options, lists);
        const QString symbols =
            previewscripts::updateSymbols(lists.svgKeyPaths, lists.svgKeyPathsValue, lists.svgColorMapping);
        length = colors.size() + symbols.size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["elements"] = double(elements.size());
}
BENCHMARK(BM_initializeVarColorsScripts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    setenv("HOME", QFile::encodeName(root.path()).constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data").constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config").constData(), 1);
    // A bundle folder already set by the caller wins over the built one.
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_BUILT_BUNDLE_DIR, 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double scripts = reporter.time("BM_initializeVarColorsScripts"),
                 css = reporter.time("BM_cssVariableValues");
    // No ratio is printed unless both times are above zero, which also rules out a division by
    // zero.
    if (scripts > 0 && css > 0)
        std::printf("full push scripts / cssVariableValues: %.2fx (target: within 1.5x)\n", scripts / css);
    benchmark::Shutdown();
    return 0;
}
