/*
 * Checks the previews by polling the running application from a timer. Each poll looks up the
 * editor window, brings the current page's tab to the front, grabs the web view and judges the
 * picture; a painted page is then asked by JavaScript whether its script ran. The answer moves the
 * check on to the next page or leaves the page to the next poll. The first page to run out of
 * time, or the last one to pass, stops the timer and ends the event loop with the result as exit
 * status.
 */
#include "previewcheck.h"

#include "appdelegate.h"
#include "editorwindowentry.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "web/webview.h"
#include "windowstabview.h"
#include "windowtype.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <cstdio>

namespace previewcheck {

namespace {

constexpr int kPollMilliseconds = 250;
// Start-up backs up the host's resources first; a page then paints within seconds.
constexpr int kStartUpMilliseconds = 240000;
// Counted for each page anew, not from the start of the check.
constexpr int kPageMilliseconds = 60000;
constexpr quint8 kPages[] = {windowtype::kArrange, windowtype::kMixer};

void say(const QString &line)
{
    std::fprintf(stdout, "check-previews: %s\n", qPrintable(line));
    // Output to a pipe or file is buffered; flushing lets a reader follow the check as it goes.
    std::fflush(stdout);
}

// Null means not yet: the window is not made, not visible, or has no tab view. It is looked up at
// each poll, so a window replaced meanwhile does no harm.
WindowsTabView *previewOf(AppDelegate &delegate)
{
    auto *entry = dynamic_cast<EditorWindowEntry *>(delegate.bridge().editorWindow());
    if (!entry || !entry->window() || !entry->window()->isVisible())
        return nullptr;
    PreviewView *preview = entry->controller()->views().preview.get();
    return preview ? qobject_cast<WindowsTabView *>(preview->widget()) : nullptr;
}

// Polls until every page has painted or its time is up.
class Check final : public QObject
{
public:
    Check(AppDelegate &delegate, QString folder) : m_delegate(delegate), m_folder(std::move(folder))
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &Check::poll);
        m_timer.start(kPollMilliseconds);
    }

private:
    void poll()
    {
        WindowsTabView *view = previewOf(m_delegate);
        if (!view || !view->webView()) {
            if (m_clock.elapsed() > kStartUpMilliseconds)
                finish(false, QStringLiteral("the editor window did not open"));
            return;
        }
        // An answer is still due. Asking again could count the same page twice and skip the next.
        if (m_asking)
            return;
        const quint8 page = kPages[m_page];
        // The picture is taken at a later poll, which gives the page just selected time to load.
        if (view->currentTabView() != page) {
            view->selectTabItem(page); // as a click on the tab does
            m_pageClock.start();
            return;
        }
        // The first page can be the current tab already, and then no selection has started its
        // clock.
        if (!m_pageClock.isValid())
            m_pageClock.start();
        const QImage image = view->webView()->grab().toImage();
        if (!looksPainted(image)) {
            if (m_pageClock.elapsed() > kPageMilliseconds)
                finish(false, windowtype::title(page) + QStringLiteral(" stayed blank"));
            return;
        }
        // Painted; its own script must have run too, or the theme's colours never reach it.
        m_asking = true;
        QPointer<Check> self(this);
        view->webView()->page()->runJavaScript(QStringLiteral("typeof initializeVarColors === 'function'"),
                                               [self, image, page](const QVariant &v) {
                                                   if (self)
                                                       self->pageAnswered(page, image, v.toBool());
                                               });
    }

    void pageAnswered(quint8 page, const QImage &image, bool scripted)
    {
        m_asking = false;
        const QString title = windowtype::title(page);
        // The picture can be there before the script has loaded, so the page is tried again until
        // its time is up.
        if (!scripted) {
            if (m_pageClock.elapsed() > kPageMilliseconds)
                finish(false, title + QStringLiteral(" painted without its script"));
            return;
        }
        if (!m_folder.isEmpty()) {
            QDir().mkpath(m_folder);
            image.save(m_folder + QLatin1Char('/') + windowtype::pageName(page) + QStringLiteral(".png"));
        }
        say(title + QStringLiteral(" painted (%1 x %2)").arg(image.width()).arg(image.height()));
        m_pageClock.invalidate();
        if (++m_page == std::size(kPages))
            finish(true, QStringLiteral("every page painted"));
    }

    void finish(bool ok, const QString &line)
    {
        // Stopped before exit, which only asks the loop to return: after the last page m_page is
        // 2, and another poll would read past the end of kPages.
        m_timer.stop();
        say(line);
        QCoreApplication::exit(ok ? 0 : 1);
    }

    AppDelegate &m_delegate;
    QString m_folder;
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Invalid whenever the current page's time has not started; poll starts it.
    QElapsedTimer m_pageClock;
    size_t m_page = 0;
    bool m_asking = false;
};

} // namespace

// The first match wins. "--check-previews=out" gives "out", the bare name an empty string, and
// "--check-previewsX" is passed over.
std::optional<QString> requested(const QStringList &arguments)
{
    const QString name = QLatin1String(kArgument);
    for (const QString &argument : arguments) {
        if (argument == name)
            return QString();
        if (argument.startsWith(name + QLatin1Char('=')))
            return argument.mid(name.size() + 1);
    }
    return std::nullopt;
}

void start(AppDelegate &delegate, const QString &pictureFolder)
{
    new Check(delegate, pictureFolder); // ends with the application, which it ends
}

bool looksPainted(const QImage &source)
{
    if (source.isNull())
        return false;
    // One 32-bit value for each pixel, whatever the source format, so that a line can be read as
    // QRgb.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    qsizetype most = 0;
    for (const qsizetype n : std::as_const(counts))
        most = std::max(most, n);
    const qsizetype all = qsizetype(image.width()) * image.height();
    // Multiplying by 50 keeps the 2 % test in whole numbers. Of 10000 pixels, 200 off the main
    // colour give 10000, which is not more than 10000 and fails; 201 give 10050 and pass.
    return counts.size() >= 16 && (all - most) * 50 > all;
}

} // namespace previewcheck
