// One rendering batch over every image template of the kit (four workers), against the floor of
// loading and grabbing the same pages one after another in one plain web view in the same run.
// Both sides are warmed up once, untimed. Prints the ratio (target: at most 0.6); with
// --benchmark_repetitions the ratio of the medians. Runs headless in a private HOME over the built
// bundle.
#include "../../../platform/web/tests/engineinit.h"
#include "bench/timesreporter.h"
#include "foundation/bundle.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "svgtemplatepage.h"
#include "svgtemplaterenderer.h"
#include "svgtonsimageviewcontroller.h"
#include "web/webview.h"

#include <QApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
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

// The renderer lives as long as the editor window does, so one serves every batch.
std::unique_ptr<SVGTemplateRenderer> g_renderer;
PlistDict g_request;
int g_images = 0;
int g_blankImages = 0;

void renderBatch()
{
    QEventLoop loop;
    g_renderer->renderSVGCollections(g_request, [&] { loop.quit(); });
    loop.exec();
}

// The floor: one view made once, each page loaded and grabbed once at its own capture size.
std::unique_ptr<web::WebView> g_view;
struct FloorPage
{
    QByteArray text;
    QSize size;
};
std::vector<FloorPage> g_floorPages;

// Returns how many of the grabs showed nothing.
int loadAndGrabEveryPage()
{
    int blank = 0;
    for (const FloorPage &page : g_floorPages) {
        g_view->setFixedSize(page.size);
        QEventLoop loop;
        const auto c =
            QObject::connect(g_view.get(), &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        g_view->loadHtml(page.text, QStringLiteral(".svgtemplates"));
        loop.exec();
        QObject::disconnect(c);
        if (SVGToNSImageViewController::isBlank(
                g_view->grab().toImage().convertToFormat(QImage::Format_ARGB32)))
            ++blank;
    }
    return blank;
}

void BM_renderBatchFourWorkers(benchmark::State &state)
{
    g_images = 0;
    g_blankImages = 0;
    for (auto _ : state)
        renderBatch();
    state.counters["images"] = double(g_images) / double(state.iterations());
    // Every page of the kit draws something: a blank picture here is a lost frame.
    state.counters["blank"] = double(g_blankImages) / double(state.iterations());
}
BENCHMARK(BM_renderBatchFourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_loadAndGrabInSequence(benchmark::State &state)
{
    int blank = 0;
    for (auto _ : state)
        blank += loadAndGrabEveryPage();
    // Grabs taken before the page's frame arrived: the floor did less than the batch there.
    state.counters["blank"] = double(blank) / double(state.iterations());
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
    g_renderer = std::make_unique<SVGTemplateRenderer>([] { return g_container.get(); },
                                                       [] { return g_model->cssVariableValues(); });
    g_renderer->writeImage = [](const QString &, const QImage &image, const QString &) {
        ++g_images;
        if (SVGToNSImageViewController::isBlank(image))
            ++g_blankImages;
    };
    for (const QString &page : std::as_const(g_pages))
        g_request.insert(page,
                         PlistValue(PlistDict{{"imageCollection", PlistValue(PlistArray{PlistValue("x")})}}));
    g_view = std::make_unique<web::WebView>(web::Profile::shared(), g_container.get());
    g_view->setDrawsBackground(false);
    g_view->setZoomFactor(SVGToNSImageViewController::kCaptureScale);
    g_view->show();
    for (const QString &page : std::as_const(g_pages)) {
        QFile file(page);
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QSizeF points = svgtemplatepage::viewBoxSize(QString::fromUtf8(text))
                                  .value_or(QSizeF(SVGToNSImageViewController::kInitialSide,
                                                   SVGToNSImageViewController::kInitialSide));
        g_floorPages.push_back(
            {text, QSize(int(std::ceil(points.width() * SVGToNSImageViewController::kCaptureScale)),
                         int(std::ceil(points.height() * SVGToNSImageViewController::kCaptureScale)))});
    }
    // Untimed warm-up of both sides: the engine's start and the first pages are not what is compared.
    renderBatch();
    loadAndGrabEveryPage();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double batch = reporter.time("BM_renderBatchFourWorkers/real_time"),
                 floor = reporter.time("BM_loadAndGrabInSequence/real_time");
    if (batch > 0 && floor > 0)
        std::printf(
            "%lld templates: batch of four workers / one view in sequence: %.2f (target: at most 0.6)\n",
            static_cast<long long>(g_pages.size()), batch / floor);
    g_view.reset();
    g_renderer.reset();
    g_container.reset();
    g_model.reset();
    benchmark::Shutdown();
    return 0;
}
