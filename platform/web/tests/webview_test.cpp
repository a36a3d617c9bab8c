/*
 * Runs real pages in a WebView over a temporary folder and checks what they can do: post messages
 * to the application, use files of the folder, and reach nothing beyond it. Scripts answer through
 * the onClick handler, whose messages the fixture collects, while counters and lists record
 * finished loads and refused navigations. The engine works asynchronously, so the tests note the
 * state before an action and wait for it to change.
 */
#include "testsupport/engineinit.h"
#include "testsupport/webtesthelpers.h"
#include "web/webview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Creates the parent folders as well, so that a test can name a nested file directly.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A page that reports what it sees through the "onClick" handler.
const QByteArray kReporterPage = R"(<!DOCTYPE html><html><head><style>
:root {
    --12:#FF000080;
}
</style></head><body>
<script>
function report(text) { window.webkit.messageHandlers.onClick.postMessage({ "report": String(text) }); }
</script>
</body></html>)";

class WebViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/root");
        writeFile(m_root + QStringLiteral("/page.html"), kReporterPage);
        writeFile(m_root + QStringLiteral("/style.css"), "body { color: #123456; }");
        // A page for subframes; the id lets a script read its text back.
        writeFile(m_root + QStringLiteral("/frames/inner.html"), "<p id=x>inner</p>");
        writeFile(m_dir.path() + QStringLiteral("/outside/secret.html"), "secret");
        // A link that leads out of the served folder, for the fetch test.
        ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/outside/secret.html"),
                                m_root + QStringLiteral("/linkout.html")));
        m_profile = std::make_unique<web::Profile>(m_root);
        m_view = std::make_unique<web::WebView>(*m_profile);
        m_view->resize(400, 300);
        // Registered before the first load, so the page finds the handler when its scripts run.
        m_view->addScriptMessageHandler(QStringLiteral("onClick"),
                                        [this](const QString &name, const QByteArray &body) {
                                            m_names << name;
                                            m_bodies << body;
                                        });
        // Records refusals, so a test can tell a blocked navigation from one that has not happened
        // yet.
        QObject::connect(m_view->webPage(), &web::Page::navigationRefused,
                         [this](const QUrl &url, bool) { m_refused << url; });
        QObject::connect(m_view.get(), &QWebEngineView::loadFinished, [this](bool ok) {
            ++m_loads;
            m_lastLoadOk = ok;
        });
    }

    // The view uses the profile and so goes first. Both go while the lists are still alive, since
    // the callbacks write into them and members declared later would be destroyed before the view.
    void TearDown() override
    {
        m_view.reset();
        m_profile.reset();
    }

    // Runs the load and waits for one more finished load than before. The count is taken first, so
    // a load that ends quickly is not missed. A failure here ends this helper, not the test that
    // called it.
    void loadAndWait(const std::function<void()> &load)
    {
        const int before = m_loads;
        load();
        ASSERT_TRUE(webtest::waitUntil([&] { return m_loads > before; }));
        ASSERT_TRUE(m_lastLoadOk);
    }

    // Runs `script` (which calls report() once) and answers the report.
    QString ask(const QString &script)
    {
        // Waiting for growth rather than for a given size lets a test ask several times. The shown
        // page must define report().
        const qsizetype before = m_bodies.size();
        m_view->page()->runJavaScript(script);
        // A timeout gives a text no page sends, so callers can tell silence from an answer.
        if (!webtest::waitUntil([&] { return m_bodies.size() > before; }))
            return QStringLiteral("<no answer>");
        return QString::fromUtf8(m_bodies.last());
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<web::Profile> m_profile;
    std::unique_ptr<web::WebView> m_view;
    QStringList m_names;
    QList<QByteArray> m_bodies;
    QList<QUrl> m_refused;
    int m_loads = 0;
    bool m_lastLoadOk = false;
};

TEST_F(WebViewTest, scriptedPosts_arriveAsJsonInPageOrder)
{
    loadAndWait([&] { m_view->loadPath(QStringLiteral("page.html")); });
    m_view->page()->runJavaScript(QStringLiteral(R"(
        var h = window.webkit.messageHandlers.onClick;
        h.postMessage({ "zeta": "1", "alpha": "2" });
        h.postMessage({});
        h.postMessage({ "last": "3" });)"));
    // Waits for at least three and then demands exactly three, so a message delivered twice would
    // show.
    ASSERT_TRUE(webtest::waitUntil([&] { return m_bodies.size() >= 3; }));
    ASSERT_EQ(m_bodies.size(), 3);
    // Keys stay in the order the page wrote them.
    EXPECT_EQ(m_bodies[0], QByteArray(R"({"zeta":"1","alpha":"2"})"));
    EXPECT_EQ(m_bodies[1], QByteArray("{}"));
    EXPECT_EQ(m_bodies[2], QByteArray(R"({"last":"3"})"));
    EXPECT_EQ(m_names, QStringList(3, QStringLiteral("onClick")));
}

TEST_F(WebViewTest, postsMadeBeforeChannelIsUp_areQueuedInOrder)
{
    QByteArray page = kReporterPage;
    // Puts the posts into the page's own script, so they run while it is still being parsed, ahead
    // of the load's end.
    page.replace("</script>", "for (var i = 0; i < 3; ++i) report(i);\n</script>");
    loadAndWait([&] { m_view->loadHtml(page, QString()); });
    ASSERT_TRUE(webtest::waitUntil([&] { return m_bodies.size() >= 3; }));
    // The numbers arrive as strings because report() converts its argument.
    EXPECT_EQ(m_bodies, (QList<QByteArray>{R"({"report":"0"})", R"({"report":"1"})", R"({"report":"2"})"}));
}

TEST_F(WebViewTest, onlyRegisteredHandlerNames_exist)
{
    loadAndWait([&] { m_view->loadPath(QStringLiteral("page.html")); });
    // Lists the names the page can see, so an extra handler would fail the test as well as a
    // missing one.
    EXPECT_EQ(ask(QStringLiteral("report(Object.keys(window.webkit.messageHandlers).join(','))")),
              QStringLiteral(R"({"report":"onClick"})"));
    // A quote in the name could break out of script text built from it, so registration has to
    // turn it down.
    EXPECT_FALSE(m_view->addScriptMessageHandler(QStringLiteral("bad\"name"), [](auto &, auto &) {}));
}

TEST_F(WebViewTest, inMemoryDocument_resolvesRelativeReferencesInBaseFolder)
{
    QByteArray page = kReporterPage;
    // The link is relative: it finds style.css only if the in-memory document has an address in
    // the folder.
    page.replace("<style>", "<link rel=stylesheet href=\"style.css\"><style>");
    loadAndWait([&] { m_view->loadHtml(page, QString()); });
    // The colour #123456 read back as decimal: 0x12 is 18, 0x34 is 52 and 0x56 is 86.
    EXPECT_EQ(ask(QStringLiteral("report(getComputedStyle(document.body).color)")),
              QStringLiteral(R"x({"report":"rgb(18, 52, 86)"})x"));
    // A custom property may start with a digit after its dashes and keeps its text as written,
    // with the eight-digit colour unchanged; trim drops space around the value.
    EXPECT_EQ(ask(QStringLiteral(
                  "report(getComputedStyle(document.documentElement).getPropertyValue('--12').trim())")),
              QStringLiteral(R"({"report":"#FF000080"})"));
}

TEST_F(WebViewTest, pageCannotLeaveOrOpenWindows)
{
    loadAndWait([&] { m_view->loadPath(QStringLiteral("page.html")); });
    // Kept for the end, where the view must still show the same page after the attempts to leave.
    const QUrl shown = m_view->url();

    m_view->page()->runJavaScript(QStringLiteral("location.href = 'https://example.com/';"));
    ASSERT_TRUE(webtest::waitUntil([&] { return !m_refused.isEmpty(); }));
    EXPECT_EQ(m_refused.last(), QUrl(QStringLiteral("https://example.com/")));

    // Even an address of the page's own scheme must not open a window; the script sees null.
    EXPECT_EQ(ask(QStringLiteral("report(window.open('tintora://resources/page.html') === null)")),
              QStringLiteral(R"({"report":"true"})"));

    // The engine refuses a file: frame before it asks the page, so it never loads: the frame stays
    // empty while a later frame of the folder loads.
    writeFile(m_dir.path() + QStringLiteral("/outside/plain.txt"), "private text");
    const QString fileUrl =
        QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/outside/plain.txt")).toString();
    // The file: frame is added first and read when the second frame has loaded. The answer is the
    // frame's text, "no document" where access gives null, or "blocked" where it throws.
    const QString frame = ask(QStringLiteral(R"(
        var f = document.createElement('iframe'); f.src = '%1';
        document.body.appendChild(f);
        var g = document.createElement('iframe'); g.src = 'frames/inner.html';
        g.onload = function () {
            var t; try { t = f.contentDocument ? f.contentDocument.documentElement.textContent : 'no document'; }
            catch (e) { t = 'blocked'; }
            report(t);
        };
        document.body.appendChild(g);)")
                                  .arg(fileUrl));
    // Needed beside the next check, which a missing answer would pass too.
    EXPECT_NE(frame, QStringLiteral("<no answer>"));
    EXPECT_FALSE(frame.contains(QStringLiteral("private text"))) << frame.toStdString();
    EXPECT_EQ(m_view->url(), shown);
}

TEST_F(WebViewTest, subframeInsideFolder_loads)
{
    loadAndWait([&] { m_view->loadPath(QStringLiteral("page.html")); });
    // Both documents share one origin, so the script may read into the frame; that fails if the
    // engine treats them as strangers.
    EXPECT_EQ(ask(QStringLiteral(R"(
        var f = document.createElement('iframe'); f.src = 'frames/inner.html';
        f.onload = function () { report(f.contentDocument.getElementById('x').textContent); };
        document.body.appendChild(f);)")),
              QStringLiteral(R"({"report":"inner"})"));
    // A frame inside the folder must not be reported as a refused navigation.
    EXPECT_TRUE(m_refused.isEmpty());
}

TEST_F(WebViewTest, fetches_reachNothingOutsideServedFolder)
{
    loadAndWait([&] { m_view->loadPath(QStringLiteral("page.html")); });
    // Turns each outcome into a report: the body for status 200, another status as text, or
    // "refused" on a network error. The address goes in with a single arg call, so its own percent
    // signs are not taken for placeholders.
    const auto fetchResult = [&](const QString &address) {
        return ask(
            QStringLiteral(
                "var x = new XMLHttpRequest(); x.open('GET', '%1');"
                "x.onload = function () { report(x.status == 200 ? x.responseText : 'status ' + x.status); };"
                "x.onerror = function () { report('refused'); }; x.send();")
                .arg(address));
    };
    // Shows first that fetching works at all; otherwise the refusals below would prove nothing.
    EXPECT_EQ(fetchResult(QStringLiteral("style.css")),
              QStringLiteral(R"({"report":"body { color: #123456; }"})"));
    // Covers other hosts, a local file, a link out of the folder and parent steps written as
    // %2e%2e, partly with an encoded slash.
    for (const char *address :
         {"https://example.com/", "http://127.0.0.1:9/", "file:///etc/hostname", "linkout.html",
          "%2e%2e/outside/secret.html", "frames/%2e%2e%2f..%2foutside/secret.html"}) {
        SCOPED_TRACE(address);
        const QString result = fetchResult(QString::fromLatin1(address));
        EXPECT_FALSE(result.contains(QStringLiteral("secret"))) << result.toStdString();
        // The request must end in a definite result, since silence would also lack the secret
        // text.
        EXPECT_NE(result, QStringLiteral("<no answer>"));
    }
}

} // namespace
