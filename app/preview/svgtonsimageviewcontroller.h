#pragma once

#include "foundation/plistvalue.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace web {
class WebView;
}

// One image template worker: renders the entries of `svgCollections` one after another in its own
// web view (the page filled with `rootVarColorString`), captures each drawing with its transparency
// and hands the picture on once for every image name of the entry.
class SVGToNSImageViewController final : public QWidget
{
    Q_OBJECT
public:
    // Pages are captured at twice their drawing's size, so the host's double-resolution images stay
    // sharp too.
    static constexpr double kCaptureScale = 2.0;
    static constexpr int kDefaultTimeLimitMs = 10000;
    // A worker's first load also starts its renderer process, which takes seconds on a busy machine.
    static constexpr int kDefaultLoadTimeLimitMs = 60000;
    // How often the view is grabbed again until it shows the page, and for how long before the page
    // is asked whether it has shown itself. One that has not is taken as showing nothing; one that
    // has is waited for up to the time limit, as its frame can reach the view late on a busy machine.
    // A frame lasts about 17 ms.
    static constexpr int kCapturePollMs = 3;
    static constexpr int kCaptureGiveUpMs = 2000;
    static constexpr double kInitialSide = 40.0;
    // The strip below the drawing, in points, where a shown page presents its token.
    static constexpr double kTokenStripSide = 1.0;

    using ImageSink = std::function<void(const QString &imageName, const QImage &image, const QString &key)>;

    explicit SVGToNSImageViewController(QWidget *parent = nullptr);
    ~SVGToNSImageViewController() override;

    // What is left to render: page key -> {"imageCollection": [image names]}.
    PlistDict svgCollections;
    QString rootVarColorString;
    std::function<void()> onAllSVGsProcessed;
    ImageSink writeImage;
    QStringList keyPathList;
    // Template pages are read only from inside this folder.
    QString templatesRoot;
    // A page that has not loaded within the load limit, or has not answered within the time limit
    // of its load, counts as finished without an image.
    int timeLimitMs = kDefaultTimeLimitMs;
    int loadTimeLimitMs = kDefaultLoadTimeLimitMs;
    // Loads a built page into the view; tests put a failing load in its place.
    std::function<void(web::WebView &view, const QByteArray &html)> loadPage;

    // Renders the first entry, or reports that none is left.
    void renderNextSVG();
    // Back to the size of a new worker, for a page without a view box; the view follows with the
    // next page.
    void resetPageSize() { m_pageSize = QSizeF(kInitialSide, kInitialSide); }

    web::WebView *webView() const { return m_webView; }
    // The drawing's size in points: the last page's view box, 40 by 40 before the first.
    QSizeF pageSize() const { return m_pageSize; }
    // The picture's size in pixels: the drawing at the capture scale.
    QSize captureSize() const;
    // The web view's size in pixels: the picture and the token strip below it.
    QSize webViewSize() const;

    // The engine's callbacks.
    void webViewDidFinishNavigation(bool ok);
    void didReceiveScriptMessage(const QString &name);

    // A picture of the view with its transparency: two grabs, over black and over white, give
    // alpha = 1 - (white - black) and the colour as the black grab divided by alpha.
    static QImage imageFromBackdrops(const QImage &overBlack, const QImage &overWhite);
    // True when no pixel of the picture is drawn at all (a null picture included).
    static bool isBlank(const QImage &image);
    // The colour page number `serial` shows in its token strip, and the number a strip's colour
    // stands for (-1 when the strip is not fully drawn). Numbers repeat every 4096 pages.
    static QColor tokenColour(int serial);
    static int tokenSerial(const QColor &strip);

private:
    void setupSVGWebView();
    void applyPageSize(const QSizeF &points);
    // Where the page in the view lives: a folder no resource has (so its relative references fail)
    // that names its token and the view's size, for the page to show itself at its load event.
    QString documentFolder() const;
    void takeSVGSnapshot();
    void captureSnapshot(const QString &key, int serial);
    void storeSVGSnapshot(const QImage &image, const QString &error, const QString &key);
    void finishCurrent(const QString &key);
    QImage grabOver(const QColor &backdrop);

    enum class Stage { Idle, Loading, Capturing };
    // Whether the page being captured has shown itself with its token, by its own answer.
    enum class PageShown { Unasked, Asking, Yes, No };
    void askWhetherShown(const QString &key, int serial);
    bool isCapturing(const QString &key, int serial) const;
    web::WebView *m_webView = nullptr;
    QSizeF m_pageSize{kInitialSide, kInitialSide};
    Stage m_stage = Stage::Idle;
    bool m_pageLoaded = false;
    QString m_currentKey;
    // The number of the page in the view, shown in its token once the page shows.
    int m_serial = 0;
    QTimer m_timeLimit;
    QElapsedTimer m_capturing;
    PageShown m_pageShown = PageShown::Unasked;
    QElapsedTimer m_pageClock; // from the page's load, for the log
};
