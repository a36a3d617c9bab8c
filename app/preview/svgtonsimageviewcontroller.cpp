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

// Posts "svgReady" once the page shows with its token, the colour %1 (laid out at %2 by %3 CSS
// pixels), and the frame that draws it has begun: at once when the page showed itself a frame or
// more before, else in the next animation frame (after the load event when the document is not
// complete yet). The capture grabs until the view presents the token, so waiting for further frames
// here would only delay each page.
const char kReadinessScript[] = R"JS(
(function () {
    function notify() {
        if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.svgReady)
            window.webkit.messageHandlers.svgReady.postMessage("ok");
    }
    function ready() {
        if (window.tintoraShowWhenLaidOut)
            window.tintoraShowWhenLaidOut("%1", %2, %3, notify);
        else
            requestAnimationFrame(notify);
    }
    if (document.readyState === "complete")
        ready();
    else
        window.addEventListener("load", ready);
})();
)JS";

// Keeps every page of the view invisible from its first frame until it is laid out at the view's
// zoom and size (or after about two seconds of frames anyway): a frame drawn before would show the
// drawing at the wrong scale. Showing the page also draws its token in the strip below the drawing,
// in the same frame: a view can present the previous page's last frame well after the next page
// reported itself painted, and only a frame with the new page's token is taken for the new page.
// The page's address names its token and the view's size in pixels, so the page shows itself at its
// load event rather than a round trip later, when the readiness script shows it (with the worker's
// token, which wins should the two differ).
const char kHoldScript[] = R"JS(
(function () {
    var hold = new CSSStyleSheet();
    hold.replaceSync("html { opacity: 0 !important; }");
    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([hold]);
    var strip = null;
    var shown = null; // the token on show
    var drawn = false; // a frame has begun since it was shown
    function show(token) {
        if (shown === token)
            return;
        if (!strip) {
            strip = document.createElement("tintora-page-token");
            document.documentElement.appendChild(strip);
        }
        strip.style.cssText = "all: initial; display: block; position: fixed; left: 0; right: 0; bottom: 0; " +
            "height: %1px; z-index: 2147483647; pointer-events: none; background: " + token + ";";
        document.adoptedStyleSheets = document.adoptedStyleSheets.filter(function (s) { return s !== hold; });
        shown = token;
        drawn = false;
        requestAnimationFrame(function () { drawn = shown === token; });
    }
    window.tintoraTokenOnShow = function () { return shown; };
    window.tintoraShowWhenLaidOut = function (token, width, height, then) {
        var waited = 0;
        (function check() {
            var laidOut = Math.abs(window.innerWidth - width) <= 1 && Math.abs(window.innerHeight - height) <= 1;
            if (!laidOut && ++waited < 120) {
                requestAnimationFrame(check);
                return;
            }
            show(token);
            if (!then)
                return;
            if (drawn)
                then();
            else
                requestAnimationFrame(then);
        })();
    };
    var given = /\/page-([0-9a-f]{6})-([0-9]+)x([0-9]+)\//.exec(location.pathname);
    if (given) {
        window.addEventListener("load", function () {
            window.tintoraShowWhenLaidOut("#" + given[1], given[2] / %2, given[3] / %2);
        });
    }
})();
)JS";

// In-memory pages live in a folder no resource has, so their relative references fail.
const QString kDocumentFolder = QStringLiteral(".svgtemplates");

} // namespace

SVGToNSImageViewController::SVGToNSImageViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SVGToNSImageViewController"));
    loadPage = [this](web::WebView &view, const QByteArray &html) {
        view.loadHtml(html, documentFolder());
    };
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        if (m_stage != Stage::Loading)
            return;
        qCWarning(lcTemplates).noquote() << (m_pageLoaded ? "template page did not answer in time:"
                                                          : "template page did not load in time:")
                                         << m_currentKey;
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
    hold.setSourceCode(QString::fromLatin1(kHoldScript).arg(kTokenStripSide).arg(kCaptureScale));
    m_webView->page()->scripts().insert(hold);
    m_webView->addScriptMessageHandler(
        QStringLiteral("svgReady"),
        [this](const QString &name, const QByteArray &) { didReceiveScriptMessage(name); });
    connect(m_webView, &QWebEngineView::loadFinished, this,
            &SVGToNSImageViewController::webViewDidFinishNavigation);
    m_webView->move(0, 0);
    applyPageSize(m_pageSize);
}

QString SVGToNSImageViewController::documentFolder() const
{
    const QSize view = webViewSize();
    return kDocumentFolder + QStringLiteral("/page-%1-%2x%3")
                                 .arg(tokenColour(m_serial).name(QColor::HexRgb).mid(1))
                                 .arg(view.width())
                                 .arg(view.height());
}

void SVGToNSImageViewController::applyPageSize(const QSizeF &points)
{
    m_pageSize = points;
    m_webView->setFixedSize(webViewSize());
}

QSize SVGToNSImageViewController::captureSize() const
{
    return QSize(int(std::ceil(m_pageSize.width() * kCaptureScale)),
                 int(std::ceil(m_pageSize.height() * kCaptureScale)));
}

QSize SVGToNSImageViewController::webViewSize() const
{
    return captureSize() + QSize(0, int(std::ceil(kTokenStripSide * kCaptureScale)));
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
        if (captureSize().isEmpty()) {
            // Nothing to capture: a view without width or height never paints.
            svgCollections.remove(key);
            continue;
        }
        m_currentKey = key;
        m_timeLimit.start(loadTimeLimitMs);
        m_pageLoaded = false;
        ++m_serial;
        m_stage = Stage::Loading;
        m_pageClock.start();
        loadPage(*m_webView, filled.toUtf8());
        return;
    }
}

void SVGToNSImageViewController::webViewDidFinishNavigation(bool ok)
{
    if (m_stage != Stage::Loading)
        return;
    qCDebug(lcTemplates).noquote() << "page loaded after" << m_pageClock.elapsed() << "ms:" << m_currentKey;
    if (!ok) {
        // A page that did not load never posts; it ends like a failed capture.
        storeSVGSnapshot(QImage(), QStringLiteral("the page did not load"), m_currentKey);
        return;
    }
    // The page's own time to show itself counts from here, whatever its load took.
    m_pageLoaded = true;
    m_timeLimit.start(timeLimitMs);
    const QSize view = webViewSize();
    m_webView->page()->runJavaScript(QString::fromLatin1(kReadinessScript)
                                         .arg(tokenColour(m_serial).name(QColor::HexRgb))
                                         .arg(view.width() / kCaptureScale)
                                         .arg(view.height() / kCaptureScale));
}

void SVGToNSImageViewController::didReceiveScriptMessage(const QString &name)
{
    if (name != QLatin1String("svgReady") || m_stage != Stage::Loading)
        return;
    qCDebug(lcTemplates).noquote() << "page ready after" << m_pageClock.elapsed() << "ms:" << m_currentKey;
    takeSVGSnapshot();
}

void SVGToNSImageViewController::takeSVGSnapshot()
{
    if (svgCollections.isEmpty())
        return;
    m_timeLimit.stop();
    m_stage = Stage::Capturing;
    m_pageShown = PageShown::Unasked;
    m_capturing.start();
    captureSnapshot(svgCollections.entryAt(0).first, m_serial);
}

void SVGToNSImageViewController::captureSnapshot(const QString &key, int serial)
{
    // Most grabs come before the page's frame: the grab over black alone rules those out (an opaque
    // strip shows its colour over black as it is). The grab over white follows only for a frame that
    // may show the token, and tells whether the strip is opaque; no event is handled between the two
    // grabs, so both hold the same frame. The token must fill the strip's every row: the engine can
    // draw a shown page at its default zoom for a frame before the view's zoom comes back, and that
    // frame's strip fills only part of the rows below the drawing, which then shows at half size.
    const QImage overBlack = grabOver(Qt::black);
    const QSize size = captureSize();
    const auto showsToken = [&](const QImage &image, bool opaque) {
        if (image.height() <= size.height() || image.width() <= 0)
            return false;
        for (int y = size.height(); y < image.height(); ++y) {
            QColor strip = image.pixelColor(0, y);
            if (opaque)
                strip.setAlpha(255);
            if (tokenSerial(strip) != serial % 4096)
                return false;
        }
        return true;
    };
    QImage view;
    if (showsToken(overBlack, true)) {
        view = imageFromBackdrops(overBlack, grabOver(Qt::white));
        if (showsToken(view, false)) {
            storeSVGSnapshot(view.copy(QRect(QPoint(0, 0), size)), QString(), key);
            return;
        }
    }
    // The page's frame reaches the view some time after the page reports it painted; until then
    // the view shows nothing, or the page before. Grab again for a while; past the first stretch,
    // the page says whether it has shown itself, and one that has is waited for longer, since a
    // blank view then only means its frame is late.
    const qint64 waited = m_capturing.elapsed();
    if (waited >= kCaptureGiveUpMs && m_pageShown == PageShown::Unasked)
        askWhetherShown(key, serial);
    const qint64 limit =
        m_pageShown == PageShown::No ? kCaptureGiveUpMs : std::max(kCaptureGiveUpMs, timeLimitMs);
    if (waited < limit) {
        QTimer::singleShot(kCapturePollMs, Qt::PreciseTimer, this, [this, key, serial] {
            if (isCapturing(key, serial))
                captureSnapshot(key, serial);
        });
        return;
    }
    // A page never shown leaves the view blank, and that is its picture; anything else drawn there
    // is not this page's and never reaches the host. Nor does a blank view of a page that did show.
    if (view.isNull())
        view = imageFromBackdrops(overBlack, grabOver(Qt::white));
    if (m_pageShown != PageShown::Yes && isBlank(view))
        storeSVGSnapshot(view.copy(QRect(QPoint(0, 0), size)), QString(), key);
    else
        storeSVGSnapshot(QImage(), QStringLiteral("the view never showed the page"), key);
}

bool SVGToNSImageViewController::isCapturing(const QString &key, int serial) const
{
    return m_stage == Stage::Capturing && serial == m_serial && !svgCollections.isEmpty() &&
           svgCollections.entryAt(0).first == key;
}

void SVGToNSImageViewController::askWhetherShown(const QString &key, int serial)
{
    // Grabbing goes on meanwhile; a page that does not answer by the time limit counts as not shown.
    m_pageShown = PageShown::Asking;
    const QString token = tokenColour(serial).name(QColor::HexRgb);
    QPointer<SVGToNSImageViewController> self(this);
    m_webView->page()->runJavaScript(
        QStringLiteral("window.tintoraTokenOnShow ? window.tintoraTokenOnShow() : null"),
        QWebEngineScript::MainWorld, [self, key, serial, token](const QVariant &shown) {
            if (!self || !self->isCapturing(key, serial) || self->m_pageShown != PageShown::Asking)
                return;
            self->m_pageShown =
                shown.toString().compare(token, Qt::CaseInsensitive) == 0 ? PageShown::Yes : PageShown::No;
        });
}

QColor SVGToNSImageViewController::tokenColour(int serial)
{
    // Four bits a channel, in steps of 17, so a colour off by a few steps still reads back.
    const int n = serial % 4096;
    return QColor((n & 15) * 17, ((n >> 4) & 15) * 17, ((n >> 8) & 15) * 17);
}

int SVGToNSImageViewController::tokenSerial(const QColor &strip)
{
    if (strip.alpha() != 255)
        return -1;
    const auto nibble = [](int channel) {
        return (channel + 8) / 17;
    };
    return nibble(strip.red()) | (nibble(strip.green()) << 4) | (nibble(strip.blue()) << 8);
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
