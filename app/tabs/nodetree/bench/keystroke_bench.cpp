// One keystroke in the node tree's colour search on the full default tree (filter, reload, expand
// all, with the rows laid out) against the floor of resolving every node's colour once with
// colorForKey in the same run. Prints the ratio (target: within 2x). Runs in a private HOME over
// the built application bundle, with a stand-in host recorded so the validity tests see a host.
#include "bench/benchisolation.h"
#include "bench/timesreporter.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "nodeoutlineview.h"
#include "nstreenodeutility.h"
#include "previewviewcontroller.h"
#include "searchcontrols.h"
#include "treeviewtab.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QApplication>
#include <QDir>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

// The controller is given the views, and the tab with them, so g_tab only borrows the tab. Nothing
// may use it once main has reset g_controller.
std::unique_ptr<PreviewViewController> g_controller;
TreeViewTab *g_tab = nullptr;
const QString kTyped = QStringLiteral("3");

// Ends the process instead of returning, and prepare relies on that: it dereferences the asset
// dictionary and the root node straight after the checks that call this.
void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void prepare()
{
    QDir().mkpath(standardpaths::applications());
    const hostinstaller::Result host =
        hostinstaller::install(QStringLiteral("12.0.1"), standardpaths::applications());
    if (host.bundlePath.isEmpty())
        fail(qPrintable(host.error));
    // Recorded as start-up records it.
    Utility &u = Utility::sharedInstance();
    u.isSupportedLogicProVersion(host.bundlePath);
    u.setLogicProApplicationPath(host.bundlePath);
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    const std::optional<PlistDict> assets = u.GetAssetDictionary();
    if (!assets)
        fail("the stand-in host has no asset dictionary");
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(*assets);

    EditorViews views;
    views.treeTab = std::make_unique<TreeViewTab>();
    // The raw pointer is taken before the move, because views.treeTab is empty once the controller
    // has the views.
    g_tab = static_cast<TreeViewTab *>(views.treeTab.get());
    g_controller = std::make_unique<PreviewViewController>(std::move(views));
    g_controller->selectTheme(QStringLiteral("Default"));
    g_controller->switchDisplayMode(1);
    if (!g_controller->rootTreeNode() || g_controller->rootTreeNode()->childNodes().empty())
        fail("no default tree in the bundle");
    g_tab->resize(600, 800);
    g_tab->show();
    g_tab->searchTypeSelector->setSelectedSegment(TreeViewTab::kColorSearch);
    g_tab->applySearchMode();
    // With the field's signals blocked, filling it in starts nothing that is connected to them.
    // The timed loop calls searchFieldDidChange itself.
    const QSignalBlocker quiet(g_tab->searchField);
    g_tab->searchField->setText(kTyped);
}

// Walks depth first below `node`, which is not counted itself. A child without a record adds
// nothing to the count, but its own children are still visited.
void resolveAll(const NSTreeNode *node, const NSTreeNode *root, int &resolved)
{
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        if (const std::shared_ptr<VTNodeData> &data = child->representedObject()) {
            if (NSTreeNodeUtility::colorForKey(data->colorNameRef(), root))
                ++resolved;
        }
        resolveAll(child.get(), root, resolved);
    }
}

void BM_colourKeystroke(benchmark::State &state)
{
    for (auto _ : state) {
        g_tab->searchFieldDidChange();
        // Rows opened through openShownRows leave their layout pending, so it is forced here to
        // fall inside the measured time.
        g_tab->outlineView->doItemsLayout();
    }
    // Counted after the loop, since numberOfRows walks all the shown rows and would add to the
    // time.
    state.counters["rows"] = double(g_tab->numberOfRows());
}
BENCHMARK(BM_colourKeystroke)->Unit(benchmark::kMillisecond);

// The keystroke's filter alone, to tell it from the outline's share.
void BM_filterOnly(benchmark::State &state)
{
    for (auto _ : state)
        g_tab->applySearchFilter(g_controller->rootTreeNode(), kTyped, false);
}
BENCHMARK(BM_filterOnly)->Unit(benchmark::kMillisecond);

void BM_resolveEveryColour(benchmark::State &state)
{
    int resolved = 0;
    for (auto _ : state) {
        // Starts again in each iteration, so the counter reports the colours of one pass and not
        // the sum over all iterations.
        resolved = 0;
        resolveAll(g_controller->rootTreeNode(), g_controller->rootTreeNode(), resolved);
        benchmark::DoNotOptimize(resolved);
    }
    state.counters["colours"] = double(resolved);
}
BENCHMARK(BM_resolveEveryColour)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    isolateBenchmark(root.path());
    // A value already in the environment wins here and in the two checks below. All three are
    // settled before QApplication is built, which reads QT_QPA_PLATFORM as it starts.
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_BUILT_BUNDLE_DIR, 1);
    if (!qEnvironmentVariableIsSet("TINTORA_STANDIN_HOST"))
        setenv("TINTORA_STANDIN_HOST", TINTORA_BUILT_STANDIN_HOST, 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds and shows widgets, so it has to come after QApplication.
    prepare();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double keystroke = reporter.time("BM_colourKeystroke"),
                 floor = reporter.time("BM_resolveEveryColour");
    // Both times must be positive, which also keeps the division from having a zero floor. A
    // keystroke of 30 ms over a floor of 20 ms prints 1.50x.
    if (keystroke > 0 && floor > 0)
        std::printf("colour keystroke / resolving every colour: %.2fx (target: within 2x)\n",
                    keystroke / floor);
    // The controller is a global and would otherwise outlive `app`, while widgets have to be
    // destroyed before the QApplication.
    g_controller.reset();
    benchmark::Shutdown();
    return 0;
}
