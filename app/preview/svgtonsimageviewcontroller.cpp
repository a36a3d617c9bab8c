#include "svgtonsimageviewcontroller.h"

#include "svgtemplatepage.h"
#include "web/webview.h"

#include <QColorSpace>
#include <QLoggingCategory>
#include <QPalette>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <algorithm>
#include <cmath>
#include <cstdio>

Q_LOGGING_CATEGORY(lcTemplates, "tintora.preview.templates")

namespace {

// Posts "svgReady" once the page has painted: after two animation frames, or after the load event
// when the document is not complete yet. A page is laid out at the view's zoom and size only some
// time after it loaded, so the frames are counted from when its viewport (%1 by %2 CSS pixels) is
// the view's; after about two seconds of frames they are counted anyway.
const char kReadinessScript[] = R"JS(
(function () {
    function notify() {
        if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.svgReady)
            window.webkit.messageHandlers.svgReady.postMessage("ok");
    }
    function laidOut() {
        return Math.abs(window.innerWidth - %1) <= 1 && Math.abs(window.innerHeight - %2) <= 1;
    }
    var waited = 0;
    function afterTwoFrames() {
        if (!laidOut() && ++waited < 120) {
            requestAnimationFrame(afterTwoFrames);
            return;
        }
        if (window.tintoraShowPage)
            window.tintoraShowPage();
        requestAnimationFrame(function () { requestAnimationFrame(notify); });
    }
    if (document.readyState === "complete")
        afterTwoFrames();
    else
        window.addEventListener("load", afterTwoFrames);
})();
)JS";

// Keeps every page of the view invisible from its first frame until the readiness script shows it.
// Frames drawn before the page has the view's zoom and size then show nothing, and blank grabs are
// taken again; without it the view can still present such a frame, the drawing at the wrong scale,
// when the page reports itself painted.
const char kHoldScript[] = R"JS(
(function () {
    var hold = new CSSStyleSheet();
    hold.replaceSync("html { opacity: 0 !important; }");
    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([hold]);
    window.tintoraShowPage = function () {
        document.adoptedStyleSheets = document.adoptedStyleSheets.filter(function (s) { return s !== hold; });
    };
})();
)JS";

// Hides the page shown, so that a frame of it still on screen is told from the next page's.
const char kClearScript[] = "if (document.documentElement) document.documentElement.style.display = 'none';";

// In-memory pages live in a folder no resource has, so their relative references fail.
const QString kDocumentFolder = QStringLiteral(".svgtemplates");

} // namespace

SVGToNSImageViewController::SVGToNSImageViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SVGToNSImageViewController"));
    loadPage = [](web::WebView &view, const QByteArray &html) {
        view.loadHtml(html, kDocumentFolder);
    };
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        if (m_stage != Stage::Loading && m_stage != Stage::Clearing)
            return;
        qCWarning(lcTemplates).noquote() << "template page did not answer in time:" << m_currentKey;
        finishCurrent(m_currentKey);
    });
    setupSVGWebView();
}

SVGToNSImageViewController::~SVGToNSImageViewController()
{
    // Going with entries left (the editor's view closed mid-batch): they end without images, so
    // whoever waits for them is not left waiting.
    m_timeLimit.stop();
    if (!svgCollections.isEmpty() && onAllSVGsProcessed) {
        svgCollections.clear();
        const std::function<void()> processed = std::move(onAllSVGsProcessed);
        processed();
    }
}

void SVGToNSImageViewController::setupSVGWebView()
{
    m_webView = new web::WebView(web::Profile::shared(), this);
    m_webView->setObjectName(QStringLiteral("svgWebView"));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_webView->setDrawsBackground(false);
    // A failed load ends its entry without an image; an error page in the view would only stand
    // between it and the next page, as a frame that neither hides nor goes blank.
    m_webView->page()->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_webView->setZoomFactor(kCaptureScale);
    QWebEngineScript hold;
    hold.setName(QStringLiteral("tintora-svg-hold"));
    hold.setInjectionPoint(QWebEngineScript::DocumentCreation);
    hold.setWorldId(QWebEngineScript::MainWorld);
    hold.setRunsOnSubFrames(false);
    hold.setSourceCode(QString::fromLatin1(kHoldScript));
    m_webView->page()->scripts().insert(hold);
    m_webView->addScriptMessageHandler(
        QStringLiteral("svgReady"),
        [this](const QString &name, const QByteArray &) { didReceiveScriptMessage(name); });
    connect(m_webView, &QWebEngineView::loadFinished, this,
            &SVGToNSImageViewController::webViewDidFinishNavigation);
    m_webView->move(0, 0);
    applyPageSize(m_pageSize);
}

void SVGToNSImageViewController::applyPageSize(const QSizeF &points)
{
    m_pageSize = points;
    m_webView->setFixedSize(webViewSize());
}

QSize SVGToNSImageViewController::webViewSize() const
{
    return QSize(int(std::ceil(m_pageSize.width() * kCaptureScale)),
                 int(std::ceil(m_pageSize.height() * kCaptureScale)));
}

void SVGToNSImageViewController::renderNextSVG()
{
    for (;;) {
        if (svgCollections.isEmpty()) {
            m_stage = Stage::Idle;
            if (onAllSVGsProcessed)
                onAllSVGsProcessed();
            return;
        }
        const QString key = svgCollections.entryAt(0).first;
        const std::optional<QString> page = svgtemplatepage::buildSVGPage(key, templatesRoot, keyPathList);
        if (!page) {
            svgCollections.remove(key);
            continue;
        }
        const QString filled = svgtemplatepage::replaceRootBlock(*page, rootVarColorString);
        applyPageSize(svgtemplatepage::viewBoxSize(filled).value_or(m_pageSize));
        if (webViewSize().isEmpty()) {
            // Nothing to capture: a view without width or height never paints.
            svgCollections.remove(key);
            continue;
        }
        m_currentKey = key;
        m_timeLimit.start(timeLimitMs);
        clearThenLoad(filled.toUtf8());
        return;
    }
}

void SVGToNSImageViewController::clearThenLoad(const QByteArray &html)
{
    ++m_serial;
    if (!m_showsPage) {
        m_stage = Stage::Loading;
        m_showsPage = true;
        loadPage(*m_webView, html);
        return;
    }
    // A view that showed a page can present that page's last frame (even laid out anew) well after
    // the next page reported itself painted, and a grab would take it for the new page. Once the
    // view shows nothing, a frame that is not the new page's is blank, and blank grabs are retaken.
    m_stage = Stage::Clearing;
    m_webView->page()->runJavaScript(QString::fromLatin1(kClearScript));
    loadWhenBlank(html, m_serial);
}

void SVGToNSImageViewController::loadWhenBlank(const QByteArray &html, int serial)
{
    QTimer::singleShot(kClearPollMs, this, [this, html, serial] {
        if (m_stage != Stage::Clearing || serial != m_serial)
            return;
        if (!isBlank(imageFromBackdrops(grabOver(Qt::black), grabOver(Qt::white)))) {
            loadWhenBlank(html, serial);
            return;
        }
        m_stage = Stage::Loading;
        loadPage(*m_webView, html);
    });
}

void SVGToNSImageViewController::webViewDidFinishNavigation(bool ok)
{
    if (m_stage != Stage::Loading)
        return;
    if (!ok) {
        // A page that did not load never posts; it ends like a failed capture.
        storeSVGSnapshot(QImage(), QStringLiteral("the page did not load"), m_currentKey);
        return;
    }
    const QSize view = webViewSize();
    m_webView->page()->runJavaScript(QString::fromLatin1(kReadinessScript)
                                         .arg(view.width() / kCaptureScale)
                                         .arg(view.height() / kCaptureScale));
}

void SVGToNSImageViewController::didReceiveScriptMessage(const QString &name)
{
    if (name != QLatin1String("svgReady") || m_stage != Stage::Loading)
        return;
    takeSVGSnapshot();
}

void SVGToNSImageViewController::takeSVGSnapshot()
{
    if (svgCollections.isEmpty())
        return;
    m_timeLimit.stop();
    m_stage = Stage::Capturing;
    captureSnapshot(svgCollections.entryAt(0).first, 0);
}

void SVGToNSImageViewController::captureSnapshot(const QString &key, int attempt)
{
    const QImage overBlack = grabOver(Qt::black);
    const QImage overWhite = grabOver(Qt::white);
    const QImage image = imageFromBackdrops(overBlack, overWhite);
    // The page's painted frame reaches the view some time after the page reports it painted; on a
    // busy machine a grab before that shows nothing at all. Grab again for a while before taking a
    // blank picture as the page's.
    if (attempt < kBlankGrabRetries && isBlank(image)) {
        QTimer::singleShot(kBlankGrabIntervalMs, this, [this, key, attempt] {
            if (m_stage == Stage::Capturing && !svgCollections.isEmpty() &&
                svgCollections.entryAt(0).first == key)
                captureSnapshot(key, attempt + 1);
        });
        return;
    }
    storeSVGSnapshot(image, QString(), key);
}

bool SVGToNSImageViewController::isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

QImage SVGToNSImageViewController::grabOver(const QColor &backdrop)
{
    QPalette palette = m_webView->palette();
    palette.setColor(QPalette::Window, backdrop);
    m_webView->setPalette(palette);
    m_webView->setAutoFillBackground(true);
    return m_webView->grab().toImage();
}

QImage SVGToNSImageViewController::imageFromBackdrops(const QImage &overBlack, const QImage &overWhite)
{
    if (overBlack.isNull() || overBlack.size() != overWhite.size())
        return {};
    const QImage black = overBlack.convertToFormat(QImage::Format_RGB32);
    const QImage white = overWhite.convertToFormat(QImage::Format_RGB32);
    QImage out(black.size(), QImage::Format_ARGB32);
    out.setColorSpace(QColorSpace(QColorSpace::SRgb));
    for (int y = 0; y < out.height(); ++y) {
        const auto *b = reinterpret_cast<const QRgb *>(black.constScanLine(y));
        const auto *w = reinterpret_cast<const QRgb *>(white.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The backdrop shows through by (1 - alpha) in every channel; the mean of the three
            // channels keeps rounding from any one of them out.
            const int spread =
                (qRed(w[x]) - qRed(b[x])) + (qGreen(w[x]) - qGreen(b[x])) + (qBlue(w[x]) - qBlue(b[x]));
            const int alpha = std::clamp(255 - int(std::lround(spread / 3.0)), 0, 255);
            if (alpha == 0) {
                o[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            const auto channel = [alpha](int overBlackValue) {
                return std::clamp(int(std::lround(overBlackValue * 255.0 / alpha)), 0, 255);
            };
            o[x] = qRgba(channel(qRed(b[x])), channel(qGreen(b[x])), channel(qBlue(b[x])), alpha);
        }
    }
    return out;
}

void SVGToNSImageViewController::storeSVGSnapshot(const QImage &image, const QString &error,
                                                  const QString &key)
{
    if (!error.isEmpty()) {
        std::printf("Snapshot error: %s\n", qPrintable(error));
        std::fflush(stdout);
    } else if (!image.isNull() && writeImage) {
        const PlistValue &entry = svgCollections.value(key);
        const PlistValue names =
            entry.isDict() ? entry.toDict().value(QStringLiteral("imageCollection")) : PlistValue();
        if (names.isArray()) {
            const PlistArray list = names.toArray();
            const bool allText =
                std::all_of(list.begin(), list.end(), [](const PlistValue &v) { return v.isString(); });
            if (allText) {
                for (const PlistValue &name : list)
                    writeImage(name.toString(), image, key);
            }
        }
    }
    finishCurrent(key);
}

void SVGToNSImageViewController::finishCurrent(const QString &key)
{
    m_timeLimit.stop();
    m_stage = Stage::Idle;
    svgCollections.remove(key);
    renderNextSVG();
}
