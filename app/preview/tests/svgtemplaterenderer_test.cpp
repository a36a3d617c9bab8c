// The image template renderer in a real web engine, headless: batches over pages of the test's own
// folder with a recording image writer, and the pixels of a rendered drawing.
#include "svgtemplatepage.h"
#include "svgtemplaterenderer.h"
#include "svgtonsimageviewcontroller.h"
#include "testsupport/engineinit.h"
#include "testsupport/webtesthelpers.h"
#include "web/webscheme.h"
#include "web/webview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Written
{
    QString name;
    QImage image;
    QString key;
};

struct Loaded
{
    QString key;
    QString html;
    QSizeF pageSize;
};

// A drawing of 20 by 10 points: a rectangle in variable 5 over its left half, nothing on the right.
const char kHalfRectPage[] = R"PAGE(<!DOCTYPE html><html><head><style>
:root {
--5:#FF0000FF;
}
html, body { margin: 0; padding: 0; background: transparent; overflow: hidden; }
svg { display: block; }
</style></head><body>
<svg viewBox="0 0 20 10" width="20" height="10"><rect x="0" y="0" width="10" height="10" fill="var(--5)"/></svg>
</body></html>)PAGE";

QByteArray pageWithViewBox(const char *viewBox)
{
    return QByteArray("<html><head><style>:root "
                      "{\n--5:#FF0000FF;\n}\nbody{margin:0}</style></head><body><svg viewBox=\"") +
           viewBox +
           "\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\" "
           "fill=\"var(--5)\"/></svg></body></html>";
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

class TemplateRendering : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_dir.path() + QStringLiteral("/WindowTabViewResources");
        QDir().mkpath(m_root);
        m_container.resize(400, 300);
        m_container.show();
        makeRenderer();
    }

    // A renderer as the editor window makes it, with a recording image writer; its workers note
    // every page they load.
    void makeRenderer()
    {
        m_renderer =
            std::make_unique<SVGTemplateRenderer>([this] { return &m_container; }, [this] { return m_css; });
        m_renderer->templatesRoot = m_root;
        m_renderer->writeImage = [this](const QString &name, const QImage &image, const QString &key) {
            m_written.push_back({name, image, key});
        };
        m_renderer->workerMade = [this](SVGToNSImageViewController &worker) {
            auto load = worker.loadPage;
            QPointer<SVGToNSImageViewController> w(&worker);
            worker.loadPage = [this, load, w](web::WebView &view, const QByteArray &html) {
                m_loaded.push_back({w ? w->svgCollections.entryAt(0).first : QString(),
                                    QString::fromUtf8(html), w ? w->pageSize() : QSizeF()});
                load(view, html);
            };
        };
    }

    void TearDown() override
    {
        m_renderer.reset();
        // The web engine deletes some of its objects later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString page(const QString &name, const QByteArray &text)
    {
        const QString path = m_root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    static PlistValue names(const QStringList &list)
    {
        PlistArray array;
        for (const QString &name : list)
            array.append(PlistValue(name));
        return PlistValue(PlistDict{{QStringLiteral("imageCollection"), PlistValue(array)}});
    }

    // Runs a batch to its completion; false when it never completes.
    bool render(const PlistDict &request)
    {
        m_completions = 0;
        m_writtenAtCompletion = -1;
        m_renderer->renderSVGCollections(request, [this] {
            ++m_completions;
            m_writtenAtCompletion = int(m_written.size());
        });
        m_workersAtStart = int(m_renderer->svgWorkers().size());
        return webtest::waitUntil([this] { return m_completions > 0; }, 60000);
    }

    // Starts `worker`, a worker of its own, on the one page `path` (image "x"); false when the page
    // never loads.
    bool loadAlone(SVGToNSImageViewController &worker, const QString &path,
                   SVGToNSImageViewController::ImageSink sink)
    {
        worker.templatesRoot = m_root;
        worker.show();
        bool loaded = false;
        const QMetaObject::Connection connection = QObject::connect(
            worker.webView(), &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
        worker.writeImage = std::move(sink);
        worker.svgCollections.insert(path, names({QStringLiteral("x")}));
        worker.renderNextSVG();
        const bool done = webtest::waitUntil([&loaded] { return loaded; });
        QObject::disconnect(connection);
        return done;
    }

    // A drawing of 20 by 10 points all in blue, with `head` in its head.
    static QByteArray bluePage(const char *head)
    {
        return QByteArray("<html><head>") + head +
               "<style>html, body { margin: 0; background: transparent; overflow: hidden; } svg { "
               "display: block; }</style></head><body><svg viewBox=\"0 0 20 10\" width=\"20\" "
               "height=\"10\"><rect width=\"20\" height=\"10\" fill=\"#0000ff\"/></svg></body></html>";
    }

    // Renders the blue page `path`, loaded from the document folder `folder`, in a worker of its
    // own: exactly one picture comes of it, the drawing in blue.
    void expectOneBluePicture(const QString &path, const QString &folder)
    {
        SVGToNSImageViewController worker(&m_container);
        worker.loadPage = [folder](web::WebView &view, const QByteArray &html) {
            view.loadHtml(html, folder);
        };
        std::vector<QImage> images;
        ASSERT_TRUE(loadAlone(worker, path, [&](const QString &, const QImage &image, const QString &) {
            images.push_back(image);
        }));
        ASSERT_TRUE(webtest::waitUntil([&] { return worker.svgCollections.isEmpty(); }, 60000));
        ASSERT_EQ(images.size(), 1u);
        const QImage image = images[0].convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(40, 20));
        const QColor got = image.pixelColor(20, 10);
        EXPECT_TRUE(near(got, QColor(0x00, 0x00, 0xFF))) << got.name(QColor::HexArgb).toStdString();
    }

    int workerViews() const { return int(m_container.findChildren<SVGToNSImageViewController *>().size()); }

    QTemporaryDir m_dir;
    QString m_root;
    QWidget m_container;
    CssVariables m_css{{QStringLiteral("5"), QStringLiteral("#3366CCFF")}};
    std::unique_ptr<SVGTemplateRenderer> m_renderer;
    std::vector<Written> m_written;
    std::vector<Loaded> m_loaded;
    int m_completions = 0;
    int m_writtenAtCompletion = -1;
    int m_workersAtStart = 0;
};

// A batch of many pages gets four workers, or one a core on a machine with fewer.
int manyPageWorkers()
{
    return std::min(4, std::max(1, QThread::idealThreadCount()));
}

} // namespace

TEST_F(TemplateRendering, emptyRequest_completesAtOnceWithoutWorkersOrQueue)
{
    int completions = 0;
    m_renderer->renderSVGCollections({}, [&] { ++completions; });
    EXPECT_EQ(completions, 1); // before the call returned
    EXPECT_EQ(m_renderer->batchesStarted(), 0);
    EXPECT_TRUE(m_renderer->svgWorkers().isEmpty());
    EXPECT_EQ(workerViews(), 0);
}

TEST_F(TemplateRendering, workers_areOnePerEntryUpToFour_andTheCompletionFollowsTheLastImage)
{
    const QString path = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    const struct
    {
        int entries;
        int workers;
    } cases[] = {{1, 1}, {10, manyPageWorkers()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entries);
        m_written.clear();
        PlistDict request;
        for (int i = 0; i < c.entries; ++i)
            request.insert(path + QStringLiteral("?v%1").arg(i), names({QStringLiteral("image%1").arg(i)}));
        ASSERT_TRUE(render(request));
        EXPECT_EQ(m_workersAtStart, c.workers);
        EXPECT_EQ(m_completions, 1);
        EXPECT_EQ(m_writtenAtCompletion, c.entries);
        // The workers leave the batch and wait, in the editor's view, for the next one.
        EXPECT_TRUE(m_renderer->svgWorkers().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(m_renderer->keptWorkers().size(), c.workers);
        EXPECT_EQ(workerViews(), c.workers);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_completions, 1);
    }
}

TEST(TemplateWorkers, count_followsTheBatchUpToFourWithinCoresAndMemory)
{
    const qint64 worker = SVGTemplateRenderer::kWorkerMemoryBytes;
    const qint64 plenty = qint64(16) << 30;
    const struct
    {
        const char *name;
        int entries;
        int cores;
        qint64 memory;
        int expected;
    } cases[] = {
        {"one page", 1, 8, plenty, 1},
        {"three pages", 3, 8, plenty, 3},
        {"ten pages", 10, 8, plenty, 4},
        {"two cores", 10, 2, plenty, 2},
        {"cores unknown", 10, 0, plenty, 4},
        {"memory for two", 10, 8, 2 * worker + worker / 2, 2},
        {"memory for less than one", 10, 8, worker / 2, 1},
        {"memory unknown", 10, 8, 0, 4},
        {"no pages", 0, 8, plenty, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SVGTemplateRenderer::svgWorkerCount(c.entries, c.cores, c.memory), c.expected);
    }
}

TEST_F(TemplateRendering, threeNames_giveThreeWritesOfOneImageWithTheKey_andAMissingPageWritesNothing)
{
    const QString path = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    const QString missing = m_root + QStringLiteral("/SVGImages/fader/missing.html");
    ASSERT_TRUE(render({{path, names({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})},
                        {missing, names({QStringLiteral("lost")})}}));
    ASSERT_EQ(m_written.size(), 3u);
    const QStringList expected{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_written[i].name, expected[qsizetype(i)]);
        EXPECT_EQ(m_written[i].key, path);
        EXPECT_EQ(m_written[i].image, m_written[0].image);
        EXPECT_FALSE(m_written[i].image.isNull());
    }
}

TEST_F(TemplateRendering, viewBox_sizesTheCapture_orKeepsThePreviousSize)
{
    // A fresh worker starts at 40 by 40 points, captured at twice that.
    const QString three = page(QStringLiteral("SVGImages/box/three.html"), pageWithViewBox("0 0 24"));
    ASSERT_TRUE(render({{three, names({QStringLiteral("x")})}}));
    ASSERT_EQ(m_loaded.size(), 1u);
    EXPECT_EQ(m_loaded[0].pageSize, QSizeF(40, 40));
    ASSERT_EQ(m_written.size(), 1u);
    EXPECT_EQ(m_written[0].image.size(), QSize(80, 80));

    // One worker renders these in order, so each starts from the size the one before left; a
    // drawing without width has nothing to capture.
    const struct
    {
        const char *name;
        const char *viewBox;
        QSizeF size;
        QSize image; // none when nothing is written
    } cases[] = {
        {"four", "0 0 24 18", QSizeF(24, 18), QSize(48, 36)},
        {"three", "0 0 30", QSizeF(24, 18), QSize(48, 36)},
        {"wide", "0 0 wide 12", QSizeF(0, 12), QSize()},
    };
    SVGToNSImageViewController worker(&m_container);
    worker.templatesRoot = m_root;
    worker.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QSize> images;
        worker.writeImage = [&](const QString &, const QImage &image, const QString &) {
            images.push_back(image.size());
        };
        bool done = false;
        worker.onAllSVGsProcessed = [&] {
            done = true;
        };
        worker.svgCollections.insert(page(QStringLiteral("SVGImages/box/%1.html").arg(QLatin1String(c.name)),
                                          pageWithViewBox(c.viewBox)),
                                     names({QStringLiteral("x")}));
        worker.renderNextSVG();
        ASSERT_TRUE(webtest::waitUntil([&] { return done; }, 60000));
        EXPECT_EQ(worker.pageSize(), c.size);
        EXPECT_EQ(images, c.image.isValid() ? std::vector<QSize>{c.image} : std::vector<QSize>{});
    }
}

TEST_F(TemplateRendering, pageText_reachesTheViewWithTheThemeBlockAndTheOptionVariant)
{
    QStringList list;
    for (int i = 0; i < 2500; ++i)
        list << QStringLiteral("Filler:%1").arg(i);
    list[12] = QStringLiteral("Mixer:Fader");
    list[2405] = QStringLiteral("Mixer:Fader?slim");
    m_renderer->keyPathList = list;
    m_css = {{QStringLiteral("12"), QStringLiteral("#3366CCFF")},
             {QStringLiteral("2405"), QStringLiteral("#00FF00FF")}};
    const QString css = svgtemplatepage::cssDeclarationList(m_css).join(QString());
    const QByteArray withBlock =
        ":root {\n--12:#FF0000FF;\n--77:#FFFFFFFF;\n}\n<svg viewBox=\"0 0 10 10\"><rect "
        "width=\"10\" height=\"10\" fill=\"var(--12)\"/><rect fill=\"var(--120)\"/></svg>";
    const QByteArray withoutBlock =
        "<svg viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"#123456\"/></svg>";
    const QString fader = page(QStringLiteral("SVGImages/fader/default.html"), withBlock);
    const QString plain = page(QStringLiteral("SVGImages/plain/default.html"), withoutBlock);

    const struct
    {
        const char *name;
        QString key;
        QString expected;
    } cases[] = {
        {"the option's variant and the theme block", fader + QStringLiteral("?slim"),
         QStringLiteral(":root {") + css +
             QStringLiteral("}\n<svg viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" "
                            "fill=\"var(--2405)\"/><rect fill=\"var(--120)\"/></svg>")},
        {"no option keeps the names", fader,
         QStringLiteral(":root {") + css +
             QStringLiteral("}\n<svg viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" "
                            "fill=\"var(--12)\"/><rect fill=\"var(--120)\"/></svg>")},
        {"no block loads unchanged", plain, QString::fromUtf8(withoutBlock)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_loaded.clear();
        ASSERT_TRUE(render({{c.key, names({QStringLiteral("x")})}}));
        ASSERT_EQ(m_loaded.size(), 1u);
        EXPECT_EQ(m_loaded[0].html, c.expected);
        EXPECT_FALSE(m_loaded[0].html.contains(QStringLiteral("--77"))); // the page's own declarations
    }
}

TEST_F(TemplateRendering, pagesThatNeverAnswerOrFailToLoad_endWithoutAnImageAndTheBatchCompletes)
{
    // Without animation frames the readiness notice never comes.
    const QString silent = page(QStringLiteral("SVGImages/silent/default.html"),
                                "<html><head><script>window.requestAnimationFrame = function () {};</script>"
                                "</head><body><svg viewBox=\"0 0 10 10\"></svg></body></html>");
    const QString good = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    m_renderer->timeLimitMs = 300;
    ASSERT_TRUE(render({{silent, names({QStringLiteral("silent")})}}));
    EXPECT_TRUE(m_written.empty());

    // A load that fails: the document's address answers nothing. New workers load that way.
    m_written.clear();
    m_renderer.reset();
    makeRenderer();
    m_renderer->workerMade = [](SVGToNSImageViewController &worker) {
        worker.loadPage = [](web::WebView &view, const QByteArray &) {
            view.loadUrl(web::urlForPath(QStringLiteral("/.svgtemplates/never-registered.html")));
        };
    };
    testing::internal::CaptureStdout();
    const bool completed = render({{good, names({QStringLiteral("good")})}});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(completed);
    EXPECT_TRUE(m_written.empty());
    EXPECT_NE(out.find("Snapshot error: "), std::string::npos) << out;
}

// A worker's first load also starts its renderer process, which a busy machine can take longer
// for than a page is given to show itself: the load has a limit of its own, and the page's time
// counts from the load's end.
TEST_F(TemplateRendering, pageWhoseLoadOutlastsTheTimeLimit_isStillCaptured)
{
    const QString good = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    // The load is held twice the limit; once loaded, the page has the whole limit to show itself,
    // which a page on a busy machine (many tests beside it) needs.
    m_renderer->timeLimitMs = 2000;
    m_renderer->workerMade = [](SVGToNSImageViewController &worker) {
        worker.loadPage = [](web::WebView &view, const QByteArray &html) {
            QTimer::singleShot(4000, &view,
                               [&view, html] { view.loadHtml(html, QStringLiteral(".svgtemplates")); });
        };
    };
    ASSERT_TRUE(render({{good, names({QStringLiteral("good")})}}));
    ASSERT_EQ(m_written.size(), 1u);
    EXPECT_EQ(m_written[0].name, QStringLiteral("good"));
    EXPECT_FALSE(m_written[0].image.isNull());
}

TEST_F(TemplateRendering, workersGoneMidBatch_stillLetTheBatchComplete)
{
    const QString path = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    PlistDict request;
    for (int i = 0; i < 6; ++i)
        request.insert(path + QStringLiteral("?v%1").arg(i), names({QStringLiteral("image%1").arg(i)}));
    m_renderer->renderSVGCollections(request, [this] { ++m_completions; });
    // The editor's view closes while the first pages load.
    ASSERT_TRUE(webtest::waitUntil([this] { return !m_loaded.empty(); }));
    m_renderer.reset();
    ASSERT_TRUE(webtest::waitUntil([this] { return m_completions > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_completions, 1);
    EXPECT_LT(m_written.size(), 6u);
}

TEST_F(TemplateRendering, onlyTheReadinessMessage_takesTheSnapshot)
{
    const QString silent = page(QStringLiteral("SVGImages/silent/default.html"),
                                "<html><head><script>window.requestAnimationFrame = function () {};</script>"
                                "</head><body><svg viewBox=\"0 0 10 10\"></svg></body></html>");
    SVGToNSImageViewController worker(&m_container);
    std::vector<QString> names_;
    ASSERT_TRUE(loadAlone(worker, silent, [&](const QString &name, const QImage &, const QString &) {
        names_.push_back(name);
    }));
    for (const char *other : {"onClick", "imageChanged", "svgready"})
        worker.didReceiveScriptMessage(QString::fromLatin1(other));
    EXPECT_TRUE(names_.empty());
    EXPECT_EQ(worker.svgCollections.size(), 1);
    worker.didReceiveScriptMessage(QStringLiteral("svgReady"));
    // The page draws nothing, so its picture is blank.
    ASSERT_TRUE(webtest::waitUntil([&] { return !names_.empty(); }));
    EXPECT_EQ(names_, std::vector<QString>{QStringLiteral("x")});
    EXPECT_TRUE(worker.svgCollections.isEmpty());
}

TEST_F(TemplateRendering, aPageNotYetLaidOutAtTheViewsSize_showsNothing)
{
    // A frame drawn before the page had the view's zoom would show the drawing at the wrong scale.
    // This page never finds itself laid out, and its frames never come, so it is never shown; a
    // readiness message sent all the same gets a blank picture.
    const QString stopped =
        page(QStringLiteral("SVGImages/stopped/default.html"),
             "<html><head><script>window.requestAnimationFrame = function () {};"
             "Object.defineProperty(window, 'innerWidth', {get: function () { return 1; }});"
             "</script>"
             "</head><body style=\"margin:0\"><svg viewBox=\"0 0 10 10\">"
             "<rect width=\"10\" height=\"10\" fill=\"#FF0000\"/></svg></body></html>");
    SVGToNSImageViewController worker(&m_container);
    std::vector<QImage> images;
    ASSERT_TRUE(loadAlone(worker, stopped, [&](const QString &, const QImage &image, const QString &) {
        images.push_back(image);
    }));
    // Time for the page to paint, had it been shown.
    webtest::waitUntil([] { return false; }, 500);
    worker.didReceiveScriptMessage(QStringLiteral("svgReady"));
    ASSERT_TRUE(webtest::waitUntil([&] { return !images.empty(); }));
    ASSERT_FALSE(images[0].isNull());
    EXPECT_TRUE(SVGToNSImageViewController::isBlank(images[0]));
}

TEST_F(TemplateRendering, drawing_showsTheThemeColourInsideAndIsTransparentOutside)
{
    const QString path = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    const struct
    {
        const char *value;
        QColor inside;
    } cases[] = {{"#3366CCFF", QColor(0x33, 0x66, 0xCC, 0xFF)},
                 {"#FF800080", QColor(0xFF, 0x80, 0x00, 0x80)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        m_written.clear();
        m_css = {{QStringLiteral("5"), QString::fromLatin1(c.value)}};
        ASSERT_TRUE(render({{path, names({QStringLiteral("fader")})}}));
        ASSERT_EQ(m_written.size(), 1u);
        const QImage image = m_written[0].image.convertToFormat(QImage::Format_ARGB32);
        // Twice the view box of 20 by 10 points.
        ASSERT_EQ(image.size(), QSize(40, 20));
        for (const QPoint p : {QPoint(2, 2), QPoint(10, 10), QPoint(17, 17)}) {
            const QColor got = image.pixelColor(p);
            EXPECT_TRUE(near(got, c.inside))
                << p.x() << "," << p.y() << ": " << got.name(QColor::HexArgb).toStdString();
        }
        for (const QPoint p : {QPoint(22, 2), QPoint(30, 10), QPoint(39, 19)})
            EXPECT_EQ(image.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
    }
}

TEST_F(TemplateRendering, keptWorkers_drawEveryBatchInItsOwnColours)
{
    // Two drawings of different sizes, so a kept view also changes size between pages: 20 by 10
    // points filled on the left half, and 12 by 30 points filled on the top half.
    const QString wide = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    const QString tall = page(QStringLiteral("SVGImages/knob/default.html"),
                              "<html><head><style>:root {\n--5:#FF0000FF;\n}\nhtml, body { margin: 0; "
                              "background: transparent; overflow: hidden; } svg { display: block; }"
                              "</style></head><body><svg viewBox=\"0 0 12 30\" width=\"12\" height=\"30\">"
                              "<rect width=\"12\" height=\"15\" fill=\"var(--5)\"/></svg></body></html>");
    PlistDict request;
    for (int i = 0; i < 5; ++i) {
        request.insert(wide + QStringLiteral("?v%1").arg(i), names({QStringLiteral("wide%1").arg(i)}));
        request.insert(tall + QStringLiteral("?v%1").arg(i), names({QStringLiteral("tall%1").arg(i)}));
    }
    const QColor colours[] = {QColor(0x33, 0x66, 0xCC), QColor(0xCC, 0x33, 0x00), QColor(0x00, 0xA0, 0x40)};
    QList<QPointer<SVGToNSImageViewController>> firstWorkers;
    for (int round = 0; round < 12; ++round) {
        const QColor colour = colours[round % 3];
        SCOPED_TRACE(round);
        m_written.clear();
        m_css = {{QStringLiteral("5"), colour.name(QColor::HexRgb).toUpper() + QStringLiteral("FF")}};
        ASSERT_TRUE(render(request));
        if (round == 0)
            firstWorkers = m_renderer->keptWorkers();
        // The same views serve every batch, and stay in the editor's view between batches.
        EXPECT_EQ(m_renderer->keptWorkers(), firstWorkers);
        EXPECT_EQ(firstWorkers.size(), manyPageWorkers());
        EXPECT_TRUE(m_renderer->svgWorkers().isEmpty());
        ASSERT_EQ(m_written.size(), 10u);
        for (const Written &w : m_written) {
            SCOPED_TRACE(w.name.toStdString());
            const QImage image = w.image.convertToFormat(QImage::Format_ARGB32);
            const bool isWide = w.name.startsWith(QLatin1String("wide"));
            ASSERT_EQ(image.size(), isWide ? QSize(40, 20) : QSize(24, 60));
            const QPoint inside = isWide ? QPoint(10, 10) : QPoint(12, 10);
            const QPoint outside = isWide ? QPoint(30, 10) : QPoint(12, 50);
            const QColor got = image.pixelColor(inside);
            EXPECT_TRUE(near(got, colour)) << got.name(QColor::HexArgb).toStdString();
            EXPECT_EQ(image.pixelColor(outside).alpha(), 0);
        }
    }
    // The editor closing takes the kept views with it.
    m_renderer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(workerViews(), 0);
}

TEST_F(TemplateRendering, aShownPageDrawnAtTheDefaultZoom_isNotTaken)
{
    // The engine can draw a page that has shown itself at its default zoom, before the view's zoom
    // comes back: that frame shows the token, but the drawing at half size. Here the view stays at
    // the default zoom until the page has shown itself anyway (after its wait for the layout), and
    // a while longer; only the frame at the capture's zoom may become the picture.
    const QString path = page(QStringLiteral("SVGImages/fader/default.html"), bluePage(""));
    SVGToNSImageViewController worker(&m_container);
    // The page shows itself only once its wait for the layout is over: about two seconds of frames,
    // which a busy machine draws more slowly.
    worker.timeLimitMs = 60000;
    const auto load = worker.loadPage;
    worker.loadPage = [load](web::WebView &view, const QByteArray &html) {
        view.setZoomFactor(1.0);
        load(view, html);
    };
    std::vector<QImage> images;
    ASSERT_TRUE(loadAlone(worker, path, [&](const QString &, const QImage &image, const QString &) {
        images.push_back(image);
    }));
    web::WebView *view = worker.webView();
    // Shared with the answers, which can come as the view goes.
    const auto shown = std::make_shared<bool>(false);
    ASSERT_TRUE(webtest::waitUntil(
        [&] {
            view->page()->runJavaScript(
                QStringLiteral("window.tintoraTokenOnShow ? window.tintoraTokenOnShow() : null"),
                QWebEngineScript::MainWorld,
                [shown](const QVariant &token) { *shown = *shown || !token.isNull(); });
            return *shown;
        },
        30000));
    // Time for the capture to see the frame at the default zoom.
    webtest::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(images.empty());
    view->setZoomFactor(SVGToNSImageViewController::kCaptureScale);
    ASSERT_TRUE(webtest::waitUntil([&] { return worker.svgCollections.isEmpty(); }, 30000));
    ASSERT_EQ(images.size(), 1u);
    const QImage image = images[0].convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(40, 20));
    // At the default zoom the drawing would fill only the top left quarter.
    for (const QPoint p : {QPoint(5, 5), QPoint(30, 15)}) {
        const QColor got = image.pixelColor(p);
        EXPECT_TRUE(near(got, QColor(0x00, 0x00, 0xFF)))
            << p.x() << "," << p.y() << ": " << got.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(TemplateRendering, aWorkerWhosePageFailedToLoad_drawsItsNextPage)
{
    const QString path = page(QStringLiteral("SVGImages/fader/default.html"), kHalfRectPage);
    SVGToNSImageViewController worker(&m_container);
    worker.templatesRoot = m_root;
    worker.rootVarColorString = QStringLiteral("--5:#3366CCFF;");
    worker.show();
    std::vector<QImage> images;
    worker.writeImage = [&](const QString &, const QImage &image, const QString &) {
        images.push_back(image);
    };
    const auto load = worker.loadPage;
    worker.loadPage = [](web::WebView &view, const QByteArray &) {
        view.loadUrl(web::urlForPath(QStringLiteral("/.svgtemplates/never-registered.html")));
    };
    bool done = false;
    worker.onAllSVGsProcessed = [&] {
        done = true;
    };
    testing::internal::CaptureStdout();
    worker.svgCollections.insert(path, names({QStringLiteral("lost")}));
    worker.renderNextSVG();
    const bool failed = webtest::waitUntil([&] { return done; }, 60000);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(images.empty());

    done = false;
    worker.loadPage = load;
    worker.svgCollections.insert(path, names({QStringLiteral("drawn")}));
    worker.renderNextSVG();
    // Whatever the failed load left in the view is not taken for this page's picture, nor does it
    // keep the page from being captured.
    ASSERT_TRUE(webtest::waitUntil([&] { return done; }, 60000));
    ASSERT_EQ(images.size(), 1u);
    const QColor got = images[0].convertToFormat(QImage::Format_ARGB32).pixelColor(10, 10);
    EXPECT_TRUE(near(got, QColor(0x33, 0x66, 0xCC))) << got.name(QColor::HexArgb).toStdString();
}

TEST_F(TemplateRendering, aPageReportingItselfPaintedBeforeItsFrameShows_neverGetsThePreviousPicture)
{
    // These pages run their animation frames as plain tasks, so they report themselves painted
    // before the engine has presented a frame of them: the view still shows the page before, the
    // same size in another colour, and a picture taken then would be that page's.
    const auto hurried = [](const char *colour) {
        return QByteArray("<html><head><script>window.requestAnimationFrame = function (f) { "
                          "setTimeout(f, 0); };</script><style>html, body { margin: 0; background: "
                          "transparent; overflow: hidden; } svg { display: block; }</style></head><body>"
                          "<svg viewBox=\"0 0 20 10\" width=\"20\" height=\"10\"><rect width=\"20\" "
                          "height=\"10\" fill=\"") +
               colour + "\"/></svg></body></html>";
    };
    const struct
    {
        const char *name;
        QColor colour;
    } cases[] = {{"red", QColor(0xFF, 0x00, 0x00)},   {"blue", QColor(0x00, 0x00, 0xFF)},
                 {"green", QColor(0x00, 0xFF, 0x00)}, {"red2", QColor(0xFF, 0x00, 0x00)},
                 {"black", QColor(0x00, 0x00, 0x00)}, {"white", QColor(0xFF, 0xFF, 0xFF)}};
    SVGToNSImageViewController worker(&m_container);
    worker.templatesRoot = m_root;
    worker.show();
    // The race is lost only now and then, so the colours go round a few times.
    for (int round = 0; round < 3; ++round) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(round);
            std::vector<QImage> images;
            worker.writeImage = [&](const QString &, const QImage &image, const QString &) {
                images.push_back(image);
            };
            bool done = false;
            worker.onAllSVGsProcessed = [&] {
                done = true;
            };
            const QByteArray colour = c.colour.name(QColor::HexRgb).toLatin1();
            worker.svgCollections.insert(
                page(QStringLiteral("SVGImages/hurried/%1.html").arg(QLatin1String(c.name)), hurried(colour)),
                names({QStringLiteral("x")}));
            worker.renderNextSVG();
            ASSERT_TRUE(webtest::waitUntil([&] { return done; }, 60000));
            ASSERT_EQ(images.size(), 1u);
            const QImage image = images[0].convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(40, 20));
            for (const QPoint p : {QPoint(0, 0), QPoint(20, 10), QPoint(39, 19)}) {
                const QColor got = image.pixelColor(p);
                EXPECT_TRUE(near(got, c.colour))
                    << p.x() << "," << p.y() << ": " << got.name(QColor::HexArgb).toStdString();
            }
        }
    }
}

TEST_F(TemplateRendering, aPageWhoseFrameReachesTheViewLate_isStillCapturedAndNeverBlank)
{
    // Right after it reports itself painted, this page keeps its renderer busy for three seconds,
    // so the frame that shows it reaches the view well after the capture's first stretch of grabs,
    // as a frame can on a busy machine. Until then the view shows the page held invisible, blank.
    // Its address names no token, so it shows itself only when the readiness script asks.
    const QString path = page(QStringLiteral("SVGImages/late/default.html"),
                              bluePage("<script>var raf = window.requestAnimationFrame.bind(window);"
                                       "window.requestAnimationFrame = function (f) { return raf("
                                       "function (t) { f(t); if (String(f).indexOf('svgReady') >= 0) {"
                                       " var end = Date.now() + 3000; while (Date.now() < end) {} } });"
                                       " };</script>"));
    expectOneBluePicture(path, QStringLiteral(".svgtemplates/late"));
}

TEST_F(TemplateRendering, aPageWhoseAddressNamesAnotherToken_isTakenOnceItShowsTheWorkersToken)
{
    // The address only lets the page show itself early; the worker's own token, shown by the
    // readiness script, is the one the capture waits for.
    const QString path = page(QStringLiteral("SVGImages/named/default.html"), bluePage(""));
    expectOneBluePicture(path, QStringLiteral(".svgtemplates/page-00ff00-40x22"));
}

TEST(TemplateToken, aStripsColour_readsBackAsItsPageNumberOnlyWhenFullyDrawn)
{
    // A strip read a few steps off still names its page, and neighbouring pages stay apart.
    const struct
    {
        int serial;
        int drift; // added to every channel of the strip
        int alpha;
        int expected;
    } cases[] = {{1, 0, 255, 1},    {2, 3, 255, 2},    {17, -3, 255, 17}, {4095, -8, 255, 4095},
                 {4096, 0, 255, 0}, {4097, 8, 255, 1}, {300, 0, 254, -1}, {300, 0, 0, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        QColor strip = SVGToNSImageViewController::tokenColour(c.serial);
        strip = QColor(std::clamp(strip.red() + c.drift, 0, 255), std::clamp(strip.green() + c.drift, 0, 255),
                       std::clamp(strip.blue() + c.drift, 0, 255), c.alpha);
        EXPECT_EQ(SVGToNSImageViewController::tokenSerial(strip), c.expected);
        if (c.alpha == 255) {
            EXPECT_NE(SVGToNSImageViewController::tokenSerial(
                          SVGToNSImageViewController::tokenColour(c.serial + 1)),
                      c.expected);
        }
    }
}

TEST(TemplateBackdrops, alphaAndColour_comeBackFromTheBlackAndWhiteGrabs)
{
    // One pixel of colour (r, g, b) at alpha a over black shows a*c, over white a*c + (1 - a)*255.
    const struct
    {
        QColor colour;
    } cases[] = {{QColor(51, 102, 204, 255)},
                 {QColor(255, 128, 0, 128)},
                 {QColor(0, 0, 0, 0)},
                 {QColor(10, 200, 90, 30)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colour.name(QColor::HexArgb).toStdString());
        const double a = c.colour.alpha() / 255.0;
        QImage black(1, 1, QImage::Format_RGB32);
        QImage white(1, 1, QImage::Format_RGB32);
        const auto over = [a](int channel, int backdrop) {
            return int(std::lround(a * channel + (1 - a) * backdrop));
        };
        black.setPixel(0, 0,
                       qRgb(over(c.colour.red(), 0), over(c.colour.green(), 0), over(c.colour.blue(), 0)));
        white.setPixel(
            0, 0, qRgb(over(c.colour.red(), 255), over(c.colour.green(), 255), over(c.colour.blue(), 255)));
        const QColor got = SVGToNSImageViewController::imageFromBackdrops(black, white).pixelColor(0, 0);
        EXPECT_NEAR(got.alpha(), c.colour.alpha(), 1);
        if (c.colour.alpha() >= 128) { // below that the colour carries less than a step of precision
            EXPECT_NEAR(got.red(), c.colour.red(), 1);
            EXPECT_NEAR(got.green(), c.colour.green(), 1);
            EXPECT_NEAR(got.blue(), c.colour.blue(), 1);
        }
    }
}
