// One rendering batch over every image template of the kit (four workers), against the floor of
// loading and grabbing the same pages one after another in one plain web view in the same run.
// Prints the ratio (target: at most 0.6). Runs headless in a private HOME over the built bundle.
#include "../../../platform/web/tests/engineinit.h"
#include "bench/timesreporter.h"
#include "foundation/bundle.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "svgtemplaterenderer.h"
#include "web/webview.h"

#include <QApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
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

std::unique_ptr<PreviewModel> g_model;
std::unique_ptr<QWidget> g_container;
QStringList g_pages;

void BM_renderBatchFourWorkers(benchmark::State &state)
{
    SVGTemplateRenderer renderer([] { return g_container.get(); },
                                 [] { return g_model->cssVariableValues(); });
    int images = 0;
    renderer.writeImage = [&](const QString &, const QImage &, const QString &) {
        ++images;
    };
    PlistDict request;
    for (const QString &page : std::as_const(g_pages))
        request.insert(page,
                       PlistValue(PlistDict{{"imageCollection", PlistValue(PlistArray{PlistValue("x")})}}));
    for (auto _ : state) {
        QEventLoop loop;
        renderer.renderSVGCollections(request, [&] { loop.quit(); });
        loop.exec();
    }
    state.counters["images"] = double(images) / double(state.iterations());
}
BENCHMARK(BM_renderBatchFourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_loadAndGrabInSequence(benchmark::State &state)
{
    web::WebView view(web::Profile::shared(), g_container.get());
    view.setDrawsBackground(false);
    view.setZoomFactor(2);
    view.resize(80, 168);
    view.show();
    QList<QByteArray> texts;
    for (const QString &page : std::as_const(g_pages)) {
        QFile file(page);
        texts << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    for (auto _ : state) {
        for (const QByteArray &text : std::as_const(texts)) {
            QEventLoop loop;
            const auto c = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
            view.loadHtml(text, QStringLiteral(".svgtemplates"));
            loop.exec();
            QObject::disconnect(c);
            benchmark::DoNotOptimize(view.grab());
        }
    }
}
BENCHMARK(BM_loadAndGrabInSequence)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    auto theme = std::make_shared<Holder>();
    theme->root = NSTreeNodeUtility::sharedInstance().defaultTree();
    if (!theme->root) {
        std::fprintf(stderr, "no default tree in the bundle\n");
        return 1;
    }
    g_model = std::make_unique<PreviewModel>(theme);
    g_model->loadRegionPaletteValues();
    g_model->loadGridSettings();
    QDirIterator pages(Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources/SVGImages"),
                       {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (pages.hasNext())
        g_pages << pages.next();
    g_pages.sort();
    if (g_pages.isEmpty()) {
        std::fprintf(stderr, "no template pages in the bundle\n");
        return 1;
    }
    g_container = std::make_unique<QWidget>();
    g_container->resize(400, 300);
    g_container->show();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double batch = reporter.time("BM_renderBatchFourWorkers/real_time"),
                 floor = reporter.time("BM_loadAndGrabInSequence/real_time");
    if (batch > 0 && floor > 0)
        std::printf(
            "%lld templates: batch of four workers / one view in sequence: %.2f (target: at most 0.6)\n",
            static_cast<long long>(g_pages.size()), batch / floor);
    g_container.reset();
    g_model.reset();
    benchmark::Shutdown();
    return 0;
}
