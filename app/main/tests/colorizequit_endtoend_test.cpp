// Quitting the application while a Colorize run has the host quit or half written: the real
// application window on a generated stand-in host, driven through a real X server. The window
// system's close request and the Quit shortcut come while the run waits for the host to quit, or
// while the apply renders its template images after the host's other files are written. From the
// request on, the application's own event loop runs, so that the test sees when Tintora would
// end. Runs on the xcb platform under Xvfb (ctest starts one with xvfb-run); elsewhere the cases
// are skipped.
#include "appdelegate.h"
#include "common/defaultskeys.h"
#include "common/exchangepaths.h"
#include "control/hostprocess.h"
#include "editorlaunch.h"
#include "editorviews.h"
#include "editorwindowentry.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "hoverbutton.h"
#include "launchreset.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "progressview.h"
#include "system/systemversion.h"
#include "testsupport/applyfixture.h"
#include "testsupport/engineinit.h"
#include "testsupport/modalresponder.h"
#include "testsupport/runninghosts.h"
#include "testsupport/testisolation.h"
#include "themestate.h"
#include "utility.h"
#include "xinput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const int kNewProcess = testsupport::addTestReset([] {
    launchtest::forgetEarlierLaunch();
    // Before macOS 13 the window asks for no permission: no permission window covers it.
    systeminfo::setSystemVersion(QStringLiteral("12.6"));
});

// The apply recolours every image of the host.
constexpr int kRunBoundMilliseconds = 180000;
const QString kTheme = QStringLiteral("Apply Fixture");

// False once the application's event loop has been told to end: no loop runs then.
bool serve(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    return loop.exec() == 0;
}

template<typename F> bool waitUntil(F &&done, int bound = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > bound || !serve(20))
            return done();
    }
    return true;
}

// Runs the application's event loop, as Tintora's main does, with `steps` on its first turn; what
// the loop returned, or -1 when the bound ended it.
int runApplication(const std::function<void()> &steps)
{
    QTimer::singleShot(0, qApp, steps);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-1); });
    bound.start(kRunBoundMilliseconds);
    return QApplication::exec();
}

// The track header's gradient top in the host's root asset list, which the fixture theme changes.
QString gradientTop()
{
    PlistValue value(
        plist::readDictionaryFile(Utility::sharedInstance().logicFrameworkAssetPlistPaths().value(0))
            .value_or(PlistDict()));
    for (const char *key : {"AssetSets", "Colors", "TrackHeader", "GradientTop"})
        value = value.toDict().value(QLatin1String(key));
    return value.toString();
}

// Read from the files, not from this process's caches: what Tintora Helper and the bundle read.
PlistValue lastSelectedThemeOnDisk()
{
    return plist::readDictionaryFile(exchange::applicationPreferencesFile())
        .value_or(PlistDict())
        .value(QLatin1String(defaultskeys::kLastSelectedTheme));
}

PlistValue appliedThemeOnDisk()
{
    return plist::readDictionaryFile(ThemeState::fileURL())
        .value_or(PlistDict())
        .value(QStringLiteral("appliedTheme"));
}

// The window's template renderer, holding the apply's request until the test lets it go on.
class HeldRenderer final : public TemplateRenderer
{
public:
    HeldRenderer(std::unique_ptr<TemplateRenderer> real, bool hold) : m_real(std::move(real)), m_hold(hold) {}

    void renderSVGCollections(const PlistDict &collections, std::function<void()> completion) override
    {
        if (!m_hold) {
            m_real->renderSVGCollections(collections, std::move(completion));
            return;
        }
        m_held = [this, collections, completion = std::move(completion)]() mutable {
            m_real->renderSVGCollections(collections, std::move(completion));
        };
    }
    bool isHolding() const { return bool(m_held); }
    void release()
    {
        m_hold = false;
        const std::function<void()> render = std::exchange(m_held, nullptr);
        if (render)
            render();
    }

private:
    std::unique_ptr<TemplateRenderer> m_real;
    bool m_hold;
    std::function<void()> m_held;
};

enum class Request { WindowClose, QuitShortcut };
// Where in the run the request comes: while the host holds its quit (its user answers its save
// dialog), or while the apply renders its templates, when the host's other files already hold
// the new theme and the records still name the old one.
enum class Moment { HostQuitting, Applying };

struct Case
{
    const char *name;
    Request request;
    Moment moment;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class QuitDuringColorize : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xinput::open())
            GTEST_SKIP() << "needs an X server (xcb platform)";
    }
    void TearDown() override
    {
        m_host.reset();
        delegate.reset();
        runninghosts::endAll(); // the one the run started
        xinput::close();
    }

    // Starts the application on a generated 12.0.1 host, up to its active editor window.
    void launch()
    {
        entry = launchtest::launchToEditor(delegate, QStringLiteral("12.0.1"));
        ASSERT_NE(entry, nullptr);
        c = entry->controller();
    }

    bool activate() { return testsupport::activateWindow(entry->window()); }

    void startHost(bool holdQuit)
    {
        m_host = std::make_unique<HostProcess>(Utility::sharedInstance().logicProApplicationPath());
        ASSERT_TRUE(m_host->start()) << m_host->standardError().toStdString();
        if (holdQuit) {
            ASSERT_TRUE(m_host->request(QStringLiteral("holdQuit"), {{QStringLiteral("hold"), true}}));
        }
    }

    qint64 hostState(const char *field)
    {
        const std::optional<QJsonObject> state = m_host->request(QStringLiteral("state"));
        return state ? state->value(QLatin1String(field)).toInteger(-1) : -1;
    }

    void clickColorize()
    {
        const QPoint at = c->btnColorize->mapToGlobal(c->btnColorize->rect().center());
        xinput::moveTo(at.x(), at.y());
        serve(250);
        xinput::click(1);
    }

    void sendRequest(Request request)
    {
        if (request == Request::WindowClose) {
            xinput::requestClose(entry->window()->winId());
        } else {
            ASSERT_TRUE(activate());
            xinput::keys({"Control_L", "q"});
        }
    }

    std::unique_ptr<AppDelegate> delegate;
    EditorWindowEntry *entry = nullptr;
    PreviewViewController *c = nullptr;
    std::unique_ptr<HostProcess> m_host;
};

} // namespace

TEST_P(QuitDuringColorize, waitsForTheRun_theHostStartsAgain_andFilesAndRecordsNameTheTheme)
{
    const Case &k = GetParam();
    launch();
    ASSERT_FALSE(
        testsupport::writeApplyFixtureTheme(Utility::sharedInstance().getThemeFolderPath()).isEmpty());
    ASSERT_TRUE(entry->selectTheme(kTheme));
    ASSERT_EQ(c->selectedThemeName(), kTheme);
    const PlistValue recordedBefore = lastSelectedThemeOnDisk();
    ASSERT_NE(recordedBefore, PlistValue(kTheme));
    ASSERT_NE(gradientTop(), QLatin1String(testsupport::applyfixture::kGradientTop));

    startHost(k.moment == Moment::HostQuitting);
    auto *renderer = new HeldRenderer(std::move(c->views().renderer), k.moment == Moment::Applying);
    c->views().renderer.reset(renderer);

    clickColorize();
    if (k.moment == Moment::HostQuitting) {
        // The quit request is in once the held host has counted it.
        ASSERT_TRUE(waitUntil([&] { return hostState("ignoredQuits") >= 1; }));
        EXPECT_TRUE(m_host->isRunning());
    } else {
        ASSERT_TRUE(waitUntil([&] { return renderer->isHolding(); }, kRunBoundMilliseconds));
        // Ending here would leave the host's files with the theme and every record with the old.
        EXPECT_FALSE(m_host->isRunning());
        EXPECT_EQ(gradientTop(), QLatin1String(testsupport::applyfixture::kGradientTop));
        EXPECT_EQ(lastSelectedThemeOnDisk(), recordedBefore);
    }
    ASSERT_TRUE(c->isPorting());

    bool held = false;
    bool visibleWhileHeld = false;
    QString overlay;
    const int ended = runApplication([&] {
        sendRequest(k.request);
        held = waitUntil([&] { return c->progressView->isQuitPending(); });
        visibleWhileHeld = entry->window()->isVisible();
        overlay = c->progressView->message()->text();
        // The run goes on: the user lets the host quit, or the templates render.
        if (k.moment == Moment::HostQuitting) {
            EXPECT_TRUE(m_host->request(QStringLiteral("holdQuit"), {{QStringLiteral("hold"), false}}));
            EXPECT_TRUE(m_host->request(QStringLiteral("quit")));
        } else {
            renderer->release();
        }
    });

    EXPECT_TRUE(held) << "the request did not wait for the run";
    EXPECT_TRUE(visibleWhileHeld);
    EXPECT_TRUE(overlay.contains(ProgressView::kQuitPendingMessage)) << overlay.toStdString();
    EXPECT_EQ(ended, 0) << "the application did not end after the run";
    ASSERT_FALSE(c->isPorting()) << "the application ended before the run did";
    EXPECT_FALSE(entry->window()->isVisible());
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());

    // The host is started again, with the loader, as the run promises from 12.0.1 on.
    const std::optional<workspace::RunningApplication> started = runninghosts::launched(30000);
    ASSERT_TRUE(started);
    const QString loader = QFileInfo(Utility::sharedInstance().getMixerHelperDylibPath().value_or(QString()))
                               .canonicalFilePath();
    EXPECT_TRUE(runninghosts::librariesOf(started->pid).contains(loader));

    // Files and records agree on the new theme; Tintora Helper's "Theme:" line shows the state
    // file's theme, else kLastSelectedTheme.
    EXPECT_EQ(gradientTop(), QLatin1String(testsupport::applyfixture::kGradientTop));
    EXPECT_EQ(lastSelectedThemeOnDisk(), PlistValue(kTheme));
    EXPECT_EQ(appliedThemeOnDisk(), PlistValue(kTheme));
    EXPECT_FALSE(ThemeState::interruptedApply()) << "the run's note stays as if it had been cut off";
}

INSTANTIATE_TEST_SUITE_P(
    , QuitDuringColorize,
    testing::Values(Case{"windowCloseWhileTheHostQuits", Request::WindowClose, Moment::HostQuitting},
                    Case{"quitShortcutWhileTheHostQuits", Request::QuitShortcut, Moment::HostQuitting},
                    Case{"windowCloseWhileApplying", Request::WindowClose, Moment::Applying},
                    Case{"quitShortcutWhileApplying", Request::QuitShortcut, Moment::Applying}),
    [](const testing::TestParamInfo<Case> &info) { return info.param.name; });
