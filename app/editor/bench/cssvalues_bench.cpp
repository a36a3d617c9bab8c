// The previews' CSS variable map of a full theme, against its floor in the same run: collecting the
// tree's colours (getAllColorsForTheme) plus one colour-string parse per key path list entry. Prints
// the ratio (target: within 3x). Runs in a private HOME over the built application bundle.
#include "bench/timesreporter.h"
#include "common/hexstring.h"
#include "foundation/memoryreuse.h"
#include "keypathlist.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Plays the editor window's controller for the model: it serves the tree and answers everything
// else with fixed values, without a file path or an undo manager.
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

// The model refers to its controller weakly, so this global must keep it alive; otherwise
// cssVariableValues() would return an empty map at once and the timing would mean nothing.
std::shared_ptr<Holder> g_theme;
std::unique_ptr<PreviewModel> g_model;

void prepare()
{
    g_theme = std::make_shared<Holder>();
    g_theme->root = NSTreeNodeUtility::sharedInstance().defaultTree();
    // Without a tree or a list both benchmarks would time almost empty loops, so the run ends with
    // a failure code instead.
    if (!g_theme->root || keypathlist::keyPathList().isEmpty()) {
        std::fprintf(stderr, "no default tree or key path list in the bundle\n");
        std::exit(1);
    }
    g_model = std::make_unique<PreviewModel>(g_theme);
    // Palette and grid are read once here, which keeps their cost out of the timed loop.
    g_model->loadRegionPaletteValues();
    g_model->loadGridSettings();
}

void BM_cssVariableValues(benchmark::State &state)
{
    qsizetype entries = 0;
    for (auto _ : state) {
        const CssVariables css = g_model->cssVariableValues();
        entries = css.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_cssVariableValues)->Unit(benchmark::kMicrosecond);

void BM_floor(benchmark::State &state)
{
    // The list is already loaded by prepare(), so reading the resource is not part of the floor.
    const QStringList &list = keypathlist::keyPathList();
    for (auto _ : state) {
        PlistDict all;
        NSTreeNodeUtility::getAllColorsForTheme(g_theme->root.get(), all);
        int parsed = 0;
        for (const QString &entry : list)
            parsed += HexString::fromString(all.value(entry).toString(), true).has_value();
        // Handing over the count keeps the optimizer from dropping the parses that produced it.
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_floor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the application does
    QTemporaryDir root;
    // The variables are set before the application object exists and before prepare() runs, so
    // that paths derived from them lie in the temporary directory, which is removed when main
    // returns.
    setenv("HOME", QFile::encodeName(root.path()).constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data").constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config").constData(), 1);
    // A bundle directory given by the caller takes precedence over the built one.
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_BUILT_BUNDLE_DIR, 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double css = reporter.time("BM_cssVariableValues"), floor = reporter.time("BM_floor");
    // Both times must be positive, which also keeps the division defined; 300 against 150 prints
    // 2.00x.
    if (css > 0 && floor > 0)
        std::printf("cssVariableValues / floor: %.2fx (target: within 3x)\n", css / floor);
    benchmark::Shutdown();
    return 0;
}
