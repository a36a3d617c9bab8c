// One rendering batch over every image template of the kit, against the floor of loading the same
// pages one after another in one plain web view in the same run and grabbing until the picture is
// the page's own (the earliest a plain view shows it, known from its settled picture taken
// beforehand); that floor is timed over the page files as they read, and over the pages as the
// batch loads them, filled with the theme's colours. Also timed, for its "stale" counter only:
// grabbing as soon as each load finishes, which takes a picture that is not yet the page's. Both
// sides are warmed up once, untimed; the batch's pictures are compared with the warm-up batch's
// ("differs"), and with TEMPLATES_BENCH_PICTURES set to a folder the warm-up pictures are saved
// there as PNG files, to compare builds. Prints the ratios (target: at most 0.6 against the files
// as they read); with --benchmark_repetitions the ratios of the medians. Runs headless in a private
// HOME over the built bundle.
#include "bench/timesreporter.h"
#include "foundation/bundle.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "svgtemplatepage.h"
#include "svgtemplaterenderer.h"
#include "svgtonsimageviewcontroller.h"
#include "testsupport/engineinit.h"
#include "web/webview.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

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
QString g_pagesRoot;
QStringList g_pages;

// The renderer lives as long as the editor window does, so one serves every batch.
std::unique_ptr<SVGTemplateRenderer> g_renderer;
PlistDict g_request;
int g_images = 0;
int g_blankImages = 0;
int g_differentImages = 0;
// The warm-up batch's picture of each page.
std::map<QString, QImage> g_reference;
bool g_recordReference = false;

void renderBatch()
{
    QEventLoop loop;
    g_renderer->renderSVGCollections(g_request, [&] { loop.quit(); });
    loop.exec();
}

// The floors: one view made once, each page loaded and grabbed at its own capture size, either as
// the file reads or as the batch loads it, filled with the theme's colours.
std::unique_ptr<web::WebView> g_view;
enum PageText { AsRead, Themed };
struct FloorPage
{
    QByteArray text[2];
    QSize size;
    QImage settled[2]; // what the view shows once the page has long been painted
};
std::vector<FloorPage> g_floorPages;

QImage grabView()
{
    return g_view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

void loadInView(const FloorPage &page, PageText kind)
{
    g_view->setFixedSize(page.size);
    QEventLoop loop;
    const auto c = QObject::connect(g_view.get(), &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    g_view->loadHtml(page.text[kind], QStringLiteral(".svgtemplates"));
    loop.exec();
    QObject::disconnect(c);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The picture a page settles on: grabs 50 ms apart, from 300 ms after the load, until two agree.
void settleEveryPage(PageText kind)
{
    for (FloorPage &page : g_floorPages) {
        loadInView(page, kind);
        spin(300);
        QImage last = grabView();
        for (int i = 0; i < 40; ++i) {
            spin(50);
            QImage next = grabView();
            if (next == last)
                break;
            last = std::move(next);
        }
        page.settled[kind] = last;
    }
}

// Returns how many of the pictures taken were not the page's settled one.
int loadAndGrabEveryPage(bool untilPainted, PageText kind = AsRead)
{
    int stale = 0;
    for (const FloorPage &page : g_floorPages) {
        loadInView(page, kind);
        QImage picture = grabView();
        if (untilPainted) {
            QElapsedTimer waited;
            waited.start();
            while (picture != page.settled[kind] && waited.elapsed() < 2000) {
                spin(1);
                picture = grabView();
            }
        }
        if (picture != page.settled[kind])
            ++stale;
    }
    return stale;
}

void BM_renderBatch(benchmark::State &state)
{
    g_images = 0;
    g_blankImages = 0;
    g_differentImages = 0;
    for (auto _ : state)
        renderBatch();
    state.counters["images"] = double(g_images) / double(state.iterations());
    // Every page of the kit draws something: a blank picture here is a lost frame.
    state.counters["blank"] = double(g_blankImages) / double(state.iterations());
    // Pictures unlike the warm-up batch's: a stale or half-drawn frame.
    state.counters["differs"] = double(g_differentImages) / double(state.iterations());
}
BENCHMARK(BM_renderBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_loadAndGrabInSequence(benchmark::State &state)
{
    int stale = 0;
    for (auto _ : state)
        stale += loadAndGrabEveryPage(false);
    // Grabs that did not show the page's own picture: this floor did less than the batch there.
    state.counters["stale"] = double(stale) / double(state.iterations());
}
BENCHMARK(BM_loadAndGrabInSequence)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_loadAndGrabOncePainted(benchmark::State &state)
{
    int stale = 0;
    for (auto _ : state)
        stale += loadAndGrabEveryPage(true);
    state.counters["stale"] = double(stale) / double(state.iterations());
}
BENCHMARK(BM_loadAndGrabOncePainted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_loadAndGrabOncePaintedThemed(benchmark::State &state)
{
    int stale = 0;
    for (auto _ : state)
        stale += loadAndGrabEveryPage(true, Themed);
    state.counters["stale"] = double(stale) / double(state.iterations());
}
BENCHMARK(BM_loadAndGrabOncePaintedThemed)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    g_pagesRoot = Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources/SVGImages");
    QDirIterator pages(g_pagesRoot, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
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
    g_renderer->writeImage = [](const QString &, const QImage &image, const QString &key) {
        ++g_images;
        if (SVGToNSImageViewController::isBlank(image))
            ++g_blankImages;
        if (g_recordReference)
            g_reference[key] = image;
        else if (g_reference[key] != image)
            ++g_differentImages;
    };
    for (const QString &page : std::as_const(g_pages))
        g_request.insert(page,
                         PlistValue(PlistDict{{"imageCollection", PlistValue(PlistArray{PlistValue("x")})}}));
    g_view = std::make_unique<web::WebView>(web::Profile::shared(), g_container.get());
    g_view->setDrawsBackground(false);
    g_view->setZoomFactor(SVGToNSImageViewController::kCaptureScale);
    g_view->show();
    const QString css = svgtemplatepage::cssDeclarationList(g_model->cssVariableValues()).join(QString());
    for (const QString &page : std::as_const(g_pages)) {
        QFile file(page);
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QByteArray themed = svgtemplatepage::replaceRootBlock(QString::fromUtf8(text), css).toUtf8();
        const QSizeF points = svgtemplatepage::viewBoxSize(QString::fromUtf8(text))
                                  .value_or(QSizeF(SVGToNSImageViewController::kInitialSide,
                                                   SVGToNSImageViewController::kInitialSide));
        g_floorPages.push_back(
            {{text, themed},
             QSize(int(std::ceil(points.width() * SVGToNSImageViewController::kCaptureScale)),
                   int(std::ceil(points.height() * SVGToNSImageViewController::kCaptureScale))),
             {}});
    }
    // Untimed warm-up of both sides: the engine's start and the first pages are not what is compared.
    g_recordReference = true;
    renderBatch();
    g_recordReference = false;
    if (const QString folder = qEnvironmentVariable("TEMPLATES_BENCH_PICTURES"); !folder.isEmpty()) {
        for (const auto &[key, image] : g_reference) {
            const QString name =
                QDir(g_pagesRoot).relativeFilePath(key).replace(QLatin1Char('/'), QLatin1Char('_'));
            if (!image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
                std::fprintf(stderr, "could not save the picture of %s\n", qPrintable(key));
        }
    }
    settleEveryPage(AsRead);
    settleEveryPage(Themed);
    loadAndGrabEveryPage(false);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double batch = reporter.time("BM_renderBatch/real_time"),
                 painted = reporter.time("BM_loadAndGrabOncePainted/real_time"),
                 themed = reporter.time("BM_loadAndGrabOncePaintedThemed/real_time");
    if (batch > 0 && painted > 0)
        std::printf("%lld templates: batch / one view grabbing once each page shows: %.2f "
                    "(target: at most 0.6)\n",
                    static_cast<long long>(g_pages.size()), batch / painted);
    // The same floor over the pages the batch loads: each carries every colour of the theme.
    if (batch > 0 && themed > 0)
        std::printf("%lld templates: batch / one view grabbing once each page, filled with the theme, "
                    "shows: %.2f\n",
                    static_cast<long long>(g_pages.size()), batch / themed);
    g_view.reset();
    g_renderer.reset();
    g_container.reset();
    g_model.reset();
    benchmark::Shutdown();
    return 0;
}
