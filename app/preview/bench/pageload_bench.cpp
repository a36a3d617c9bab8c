// Loading the arrange preview page through the tab view (the root block rewritten with the theme,
// then the first full push applied), against the floor of loading the same file unchanged through
// the page scheme in the same run. Prints the ratio (target: within 1.3x). Runs headless in a
// private HOME over the built application bundle.
#include "bench/timesreporter.h"
#include "foundation/bundle.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "testsupport/engineinit.h"
#include "web/webview.h"
#include "windowstabview.h"
#include "windowtype.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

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
std::unique_ptr<WindowsTabView> g_view;

void waitForLoad(web::WebView *view, const std::function<void()> &start)
{
    QEventLoop loop;
    const auto c = QObject::connect(view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    start();
    loop.exec();
    QObject::disconnect(c);
}

// Scripts run in the order they are sent: once this answers, every earlier one has run.
void waitForScripts(web::WebView *view)
{
    QEventLoop loop;
    view->page()->runJavaScript(QStringLiteral("0"), [&](const QVariant &) { loop.quit(); });
    loop.exec();
}

void BM_loadPageWithFirstPush(benchmark::State &state)
{
    web::WebView *web = g_view->webView();
    for (auto _ : state) {
        waitForLoad(web, [] { g_view->loadPage(windowtype::kArrange); });
        g_view->initializeVarColors();
        waitForScripts(web);
    }
}
BENCHMARK(BM_loadPageWithFirstPush)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_loadFileUnchanged(benchmark::State &state)
{
    web::WebView *web = g_view->webView();
    for (auto _ : state)
        waitForLoad(web, [web] { web->loadPath(QStringLiteral("arrange.html")); });
}
BENCHMARK(BM_loadFileUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    setenv("HOME", QFile::encodeName(root.path()).constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data").constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config").constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!qEnvironmentVariableIsSet("TINTORA_BUNDLE_DIR"))
        setenv("TINTORA_BUNDLE_DIR", TINTORA_BUILT_BUNDLE_DIR, 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_theme = std::make_shared<Holder>();
    g_theme->root = NSTreeNodeUtility::sharedInstance().defaultTree();
    if (!g_theme->root) {
        std::fprintf(stderr, "no default tree in the bundle\n");
        return 1;
    }
    g_model = std::make_unique<PreviewModel>(g_theme);
    g_model->loadRegionPaletteValues();
    g_model->loadGridSettings();
    g_view = std::make_unique<WindowsTabView>();
    g_view->setPreviewModel(g_model.get());
    g_view->resize(1400, 900);
    g_view->setupWebView();
    g_view->show();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double page = reporter.time("BM_loadPageWithFirstPush/real_time"),
                 floor = reporter.time("BM_loadFileUnchanged/real_time");
    if (page > 0 && floor > 0)
        std::printf("loadPage with first push / unchanged file: %.2fx (target: within 1.3x)\n", page / floor);
    g_view.reset();
    benchmark::Shutdown();
    return 0;
}
