// One colour change from the preview's colour popover (colorChanged: the page script, the batch
// write with its undo step, the theme save and the colour list rebuild) on a full built-in theme,
// against the floor of saving that theme alone in the same run. Prints the ratio (target: within
// 1.5x: it runs for every panel change while the user drags) and the time per change. Runs in a
// private HOME over the built application bundle; the theme is copied where user themes live.
#include "bench/benchisolation.h"
#include "bench/timesreporter.h"
#include "editorpreviewviews.h"
#include "foundation/bundle.h"
#include "foundation/standardpaths.h"
#include "foundation/undomanager.h"
#include "hostinstaller.h"
#include "keypathlist.h"
#include "nstreenodeutility.h"
#include "previewediting.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "utility.h"
#include "windowstabview.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kTheme = QStringLiteral("Ember");
const QString kKeyPath = QStringLiteral("Colors.Mixer.ChannelStrip_BG");

std::unique_ptr<PreviewViewController> g_controller;
PreviewEditing *g_editing = nullptr;
UndoManager g_undo;
PlistValue g_original; // the theme's own value of the key path

// A stand-in host recorded as start-up records it: the edit guards ask which nodes it shows.
void startWithStandinHost()
{
    const hostinstaller::Result installed =
        hostinstaller::install(QStringLiteral("12.0.1"), standardpaths::applications());
    if (!installed) {
        std::fprintf(stderr, "no stand-in host: %s\n", qPrintable(installed.error));
        std::exit(1);
    }
    Utility &u = Utility::sharedInstance();
    u.isSupportedLogicProVersion(installed.bundlePath);
    u.setLogicProApplicationPath(installed.bundlePath);
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    if (const std::optional<PlistDict> assets = u.GetAssetDictionary())
        NSTreeNodeUtility::sharedInstance().setDictFromBackup(*assets);
}

void prepare()
{
    startWithStandinHost();
    const QString source =
        Bundle::main().resourcePath() + QStringLiteral("/theme/") + kTheme + QStringLiteral(".qorvt");
    const QString path =
        Utility::sharedInstance().getThemeFolderPath() + QLatin1Char('/') + kTheme + QStringLiteral(".qorvt");
    if (!QFile::copy(source, path)) {
        std::fprintf(stderr, "no built-in theme %s in the bundle\n", qPrintable(kTheme));
        std::exit(1);
    }
    EditorViews views;
    editorpreviewviews::fill(views);
    auto *tab = dynamic_cast<WindowsTabView *>(views.preview.get());
    g_controller = std::make_unique<PreviewViewController>(std::move(views));
    g_controller->setUndoManager(&g_undo);
    if (!tab || !g_controller->selectTheme(kTheme)) {
        std::fprintf(stderr, "the theme %s does not open\n", qPrintable(kTheme));
        std::exit(1);
    }
    g_editing = tab->editing();
    g_original = nodeValueAtKeyPath(kKeyPath, g_controller->rootTreeNode());
}

VarColorInfo entryWith(const Color &color)
{
    VarColorInfo e;
    e.title = QStringLiteral("Background");
    e.varID = keypathlist::variableName(kKeyPath);
    e.keyPath = kKeyPath;
    e.color = color;
    return e;
}

void BM_colorChanged(benchmark::State &state)
{
    const VarColorInfo entries[] = {entryWith(Color::srgb(0.2, 0.4, 0.6)),
                                    entryWith(Color::srgb(0.6, 0.4, 0.2))};
    int i = 0;
    for (auto _ : state) {
        g_editing->colorChanged(entries[i++ & 1]);
        state.PauseTiming();
        // The steps of one drag event each; the history is emptied so that it does not grow.
        while (g_undo.groupingLevel() > 0)
            g_undo.endUndoGrouping();
        g_undo.removeAllActions();
        state.ResumeTiming();
    }
    if (nodeValueAtKeyPath(kKeyPath, g_controller->rootTreeNode()) == g_original)
        state.SkipWithError("the colour was not written");
}
BENCHMARK(BM_colorChanged)->Unit(benchmark::kMillisecond);

void BM_saveTheme(benchmark::State &state)
{
    for (auto _ : state)
        g_controller->previewModel()->saveTheme(false);
}
BENCHMARK(BM_saveTheme)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    isolateBenchmark(root.path());
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_BUILT_BUNDLE_DIR, 1);
    if (!qEnvironmentVariableIsSet("TINTORA_STANDIN_HOST"))
        setenv("TINTORA_STANDIN_HOST", TINTORA_BUILT_STANDIN_HOST, 1);
    setenv("TINTORA_INSTALL_PAUSE_MS", "0", 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double change = reporter.time("BM_colorChanged"), save = reporter.time("BM_saveTheme");
    if (change > 0 && save > 0)
        std::printf("colorChanged / saveTheme: %.2fx (target: within 1.5x); %.3f ms per change\n",
                    change / save, change);
    g_controller->setUndoManager(nullptr);
    g_controller.reset();
    benchmark::Shutdown();
    return 0;
}
