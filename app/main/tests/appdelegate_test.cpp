// The application's editor window makes the window preview, so the web engine starts here.
#include "appdelegate.h"
#include "colorpanel/colorpanel.h"
#include "editorwindowentry.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "hostinstaller.h"
#include "launchreset.h"
#include "nstreenodeutility.h"
#include "permissionwindowcontroller.h"
#include "permissionwindowentry.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "settingsviewcontroller.h"
#include "splashwindow.h"
#include "testsupport/engineinit.h"
#include "testsupport/hostfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/testisolation.h"
#include "testsupport/webtesthelpers.h"
#include "themeselectionviewcontroller.h"
#include "utility.h"
#include "workspace/urlopener.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// An initializer at namespace scope, so the reset is registered before main runs a test. The
// launch state and the URL opener belong to the whole process; without the reset, one test's
// launch would make the next test's launch a repeated one.
const int kNewProcess = testsupport::addTestReset([] {
    launchtest::forgetEarlierLaunch();
    workspace::setURLOpenerForTesting({});
});

UserDefaults &defaults()
{
    return UserDefaults::standard();
}

// What the launch did, in order, from every thread.
class Events
{
public:
    void add(const QString &event)
    {
        std::lock_guard lock(m_mutex);
        m_events.append(event);
    }
    // Returns a copy made under the lock, so a test can compare and print a list that stays the
    // same while the backup thread goes on adding.
    QStringList all() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    bool has(const QString &event) const { return all().contains(event); }
    qsizetype indexOf(const QString &event) const { return all().indexOf(event); }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// Editor windows numbered in the order they are made: "editor 1 show", "editor 1 close", ...
class FakeEditorWindow final : public EditorWindow
{
public:
    // Keeps a reference to the recorder, so a test declares its Events before the AppDelegate that
    // owns the windows: locals are destroyed in reverse order, and a window must not outlive its
    // recorder.
    FakeEditorWindow(Events &events, int number)
        : m_events(events), m_name(QStringLiteral("editor %1").arg(number))
    {}
    bool selectTheme(const QString &themeName) override
    {
        m_events.add(m_name + QStringLiteral(" select ") + themeName);
        return true;
    }
    void showRestoreThemeDialog() override { m_events.add(m_name + QStringLiteral(" restore dialog")); }
    void renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion) override
    {
        // The thread goes into the event instead of failing here, so a test that sends its request
        // from a worker can look for "render on other" afterwards.
        m_events.add(m_name + QStringLiteral(" render on ") +
                     (dispatch::isMainThread() ? QStringLiteral("main") : QStringLiteral("other")));
        rendered = svgCollections;
        pending = std::move(completion); // a real renderer completes later
    }
    void show() override { m_events.add(m_name + QStringLiteral(" show")); }
    void close() override { m_events.add(m_name + QStringLiteral(" close")); }

    PlistDict rendered;
    std::function<void()> pending;

private:
    Events &m_events;
    QString m_name;
};

class FakePermissionWindow final : public PermissionWindow
{
public:
    FakePermissionWindow(Events &events, int number)
        : m_events(events), m_name(QStringLiteral("permission %1").arg(number))
    {}
    void show() override { m_events.add(m_name + QStringLiteral(" show")); }
    void close() override { m_events.add(m_name + QStringLiteral(" close")); }

private:
    Events &m_events;
    QString m_name;
};

// The launch's services recording into `events`; the backup is the real one unless replaced.
LaunchServices recordingServices(Events &events)
{
    LaunchServices services;
    // The counter is shared because the services are copied when a delegate is made from them:
    // copies of the function then go on counting together. It is raised before use, so the first
    // window is number 1.
    auto editors = std::make_shared<int>(0);
    services.makeEditorWindow = [&events, editors] {
        // Widgets may only be made on the main thread, while the backup that comes before this
        // step runs on another one.
        EXPECT_TRUE(dispatch::isMainThread());
        return std::make_unique<FakeEditorWindow>(events, ++*editors);
    };
    auto permissions = std::make_shared<int>(0);
    services.makePermissionWindow = [&events, permissions] {
        return std::make_unique<FakePermissionWindow>(events, ++*permissions);
    };
    services.openStore = [&events] {
        events.add(QStringLiteral("store"));
    };
    services.terminate = [&events](int status) {
        events.add(QStringLiteral("terminate %1").arg(status));
        throw std::runtime_error("terminated"); // ends the sequence as the real one ends the process
    };
    return services;
}

// Enough of a host for tests that replace the backup. The test with the real backup installs a
// whole generated host instead, as it needs the images.
void installHost(const QString &version = QStringLiteral("12.0.1"))
{
    QDir().mkpath(standardpaths::applications());
    testsupport::makeHostBundle(standardpaths::applications(), version);
}

// Serves events until the condition holds.
bool runUntil(const std::function<bool()> &condition)
{
    // The cap only keeps a broken launch from hanging the run; no result depends on it.
    return webtest::waitUntil(condition, 120000);
}

// Starts the launch as main() does and serves events until the first editor window is shown.
void launchUntilEditorShown(AppDelegate &delegate, const Events &events)
{
    delegate.start();
    ASSERT_TRUE(runUntil([&] { return events.has(QStringLiteral("editor 1 show")); }))
        << events.all().join(", ").toStdString();
}

// The folder comes from Utility, so a test that needs the path before its launch has to initialize
// Utility first.
QString demoThemePath()
{
    return Utility::sharedInstance().getThemeFolderPath() + QStringLiteral("/Demo Default.qorvt");
}

// A backup that waits until the test lets it go.
class Gate
{
public:
    // The flag is set under the lock that wait holds while testing it, so an opening cannot slip
    // in between that test and the sleep.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before sleeping, so a gate opened early lets the backup through
        // at once. The time limit lets the backup thread end even when a failed test never opens
        // the gate.
        m_changed.wait_for(lock, std::chrono::seconds(120), [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace

TEST(Launch, endsBeforeDefaultsOrWindows_whenThePanelIsCancelled)
{
    // No host is installed here, so the launch has to ask for one with a panel. The inner scope
    // destroys the delegate before the checks, which then see what a cancelled launch leaves
    // behind.
    Events events;
    {
        AppDelegate delegate(recordingServices(events));
        // Called directly and not through start, so the exception from the recorded terminate
        // comes straight back here instead of passing through Qt's event loop.
        EXPECT_THROW(delegate.applicationDidFinishLaunching(), std::runtime_error);
        EXPECT_EQ(delegate.splashWindow(), nullptr);
    }
    EXPECT_EQ(testsupport::ModalResponder::current().panels.size(), 1u);
    // Cancelling is a normal end, hence status 0. The single entry also shows that neither an
    // editor window nor the store was opened.
    EXPECT_EQ(events.all(), QStringList{"terminate 0"});
    EXPECT_TRUE(defaults().object("kLastSelectedTheme").isNull());
    EXPECT_TRUE(defaults().object("kLastSelectedThemeType").isNull());
    EXPECT_EQ(updater::Updater::shared().delegate(), nullptr);
}

// The application's own terminate ends the process from inside the sequence: nothing after it runs.
TEST(Launch, realTerminateEndsTheProcess_whenThePanelIsCancelled)
{
    // The threadsafe style runs the statement in a freshly started process, as forking one that
    // already has threads is unreliable. The exit status tells how far the child came: 0 from the
    // real terminate, 3 if the launch reached the backup, 4 if it neither ended nor got there
    // within the waiting time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Events events;
            LaunchServices services = recordingServices(events);
            services.terminate = {};
            services.createBackup = [] {
                std::_Exit(3); // the sequence went on
                return true;
            };
            AppDelegate delegate(services);
            delegate.start();
            runUntil([] { return false; });
            std::_Exit(4);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Launch, firstLaunchWritesTheDemoThemeAndSelectsIt_withoutTheRestoreTest)
{
    // A whole generated host, for the real backup to have its images to take.
    ASSERT_TRUE(hostinstaller::install("12.0.1", standardpaths::applications()));
    // Works as a marker. The restore branch of a later launch removes this list, so its one entry
    // being there at the end shows that the branch was not taken.
    EXPECT_TRUE(defaults().setObject("restoredThemes", PlistValue(PlistArray{PlistValue("Night")})));
    Events events;
    AppDelegate delegate(recordingServices(events)); // the real backup
    launchUntilEditorShown(delegate, events);

    EXPECT_TRUE(delegate.launchedFirstTime());
    EXPECT_EQ(events.all(), (QStringList{"editor 1 select Demo Default", "editor 1 show"}));
    EXPECT_EQ(defaults().array("restoredThemes").size(), 1);
    // The window was told to select "Demo Default", but the fake only records that and stores
    // nothing. "Default" is therefore what the launch itself wrote.
    EXPECT_EQ(defaults().string("kLastSelectedTheme"), "Default");
    EXPECT_EQ(defaults().string("kLastSelectedThemeType"), "Theme");
    EXPECT_EQ(defaults().object("kTypeOfSearch"), PlistValue(0));
    EXPECT_EQ(Utility::sharedInstance().getLogicProversion(), 33);
    EXPECT_EQ(defaults().string("LogicProPath"), standardpaths::applications() + "/Logic Pro.app");
    // A theme file in the current format over the default tree, not a copy of the tree resource.
    ASSERT_TRUE(QFileInfo::exists(demoThemePath()));
    EXPECT_NE(NSTreeNodeUtility::sharedInstance().treeFromTheme(demoThemePath()), nullptr);
    // The backup ran, and the built-in themes were copied.
    EXPECT_FALSE(QDir(Utility::sharedInstance().backupImagesFolderPaths()[0]).isEmpty());
    // The demonstration theme alone accounts for one file, so it takes more than one to show that
    // the built-in themes arrived too.
    EXPECT_GT(QDir(Utility::sharedInstance().getThemeFolderPath()).entryList({"*.qorvt"}, QDir::Files).size(),
              1);
    EXPECT_EQ(delegate.splashWindow(), nullptr);
    EXPECT_EQ(updater::Updater::shared().delegate(), &delegate);
}

TEST(Launch, firstLaunchKeepsAnExistingDemoTheme)
{
    installHost();
    Utility::sharedInstance().initialize(); // only for the theme folder's path
    const QString path = demoThemePath();
    // Asking for the path has initialized Utility, but the launch under test has to start from an
    // uninitialized one, as in a new process.
    Utility::sharedInstance().resetForTesting();
    QDir().mkpath(QFileInfo(path).path());
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    // Deliberately not a valid theme: if the launch wrote its own demonstration theme over the
    // file, the comparison of the bytes below would fail.
    kept.write("the user's own");
    kept.close();

    Events events;
    LaunchServices services = recordingServices(events);
    services.createBackup = [] {
        return true;
    };
    AppDelegate delegate(services);
    launchUntilEditorShown(delegate, events);

    EXPECT_TRUE(delegate.launchedFirstTime());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the user's own");
    EXPECT_TRUE(events.has("editor 1 select Demo Default"));
}

TEST(Launch, laterLaunchOffersTheRestoreDialog_whileRestoreThemeVersionIsBelowOne)
{
    struct Case
    {
        const char *name;
        PlistValue restoreThemeVersion; // null: absent
        bool dialog;
    };
    const Case cases[] = {{"absent", PlistValue(), true},
                          {"0", PlistValue(0), true},
                          {"1", PlistValue(1), false},
                          {"2", PlistValue(2), false}};
    installHost("11.0.0");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test, so nothing is reset between them from outside. Each round
        // therefore sets up Utility, the defaults and the theme file itself, or it would inherit
        // what the previous launch left.
        Utility::sharedInstance().resetForTesting();
        // A stored last theme is what makes this a later launch; the first-launch tests leave it
        // out. "Night" also differs from the first launch's "Default", so the check at the end
        // would notice an overwrite.
        EXPECT_TRUE(defaults().setObject("kLastSelectedTheme", PlistValue("Night")));
        EXPECT_TRUE(defaults().setObject("restoredThemes", PlistValue(PlistArray{PlistValue("Night")})));
        // A null value stands for a missing key, which is not the same as a stored 0, so the key
        // is removed and not set.
        if (c.restoreThemeVersion.isNull()) {
            EXPECT_TRUE(defaults().remove("restoreThemeVersion"));
        } else {
            EXPECT_TRUE(defaults().setObject("restoreThemeVersion", c.restoreThemeVersion));
        }
        // A file left from before would hide the result: only when it is gone at the start does
        // its absence at the end show that this launch did not write it.
        QFile::remove(demoThemePath());

        Events events;
        LaunchServices services = recordingServices(events);
        services.createBackup = [] {
            return true;
        };
        AppDelegate delegate(services);
        launchUntilEditorShown(delegate, events);

        EXPECT_FALSE(delegate.launchedFirstTime());
        if (c.dialog)
            EXPECT_EQ(events.all(), (QStringList{"editor 1 restore dialog", "editor 1 show"}));
        else
            EXPECT_EQ(events.all(), QStringList{"editor 1 show"});
        // The list goes together with the offer: with version 0 the dialog is requested and the
        // list removed, with version 1 neither happens.
        EXPECT_EQ(defaults().hasStoredValue("restoredThemes"), !c.dialog);
        EXPECT_FALSE(QFileInfo::exists(demoThemePath()));
        EXPECT_EQ(defaults().string("kLastSelectedTheme"), "Night");
    }
}

// The store is due 1.5 s in; the backup holds until it has opened, so the splash must still be up.
TEST(Launch, storeOpensOneAndAHalfSecondsIn_whileASlowBackupKeepsTheSplashUp)
{
    installHost();
    EXPECT_TRUE(defaults().setObject("kLastSelectedTheme", PlistValue("Night")));
    EXPECT_TRUE(defaults().setObject("restoreThemeVersion", PlistValue(1)));
    EXPECT_TRUE(defaults().setObject("OpenStoreOnLaunch", PlistValue(true)));
    Events events;
    // Opened by the store and awaited by the backup. This forces the order of the two instead of
    // relying on a backup that takes long enough.
    Gate storeOpened;
    LaunchServices services = recordingServices(events);
    // Set once the delegate exists. The store function needs the delegate to look at its splash
    // window, but is itself part of the services the delegate is made from.
    AppDelegate *launching = nullptr;
    QElapsedTimer sinceStart;
    qint64 storeAfterMs = -1;
    services.openStore = [&] {
        storeAfterMs = sinceStart.elapsed();
        // The splash window is looked at inside the store call, since it is gone by the time the
        // editor window shows and could not be checked afterwards.
        events.add(launching->splashWindow() && launching->splashWindow()->isVisible()
                       ? QStringLiteral("store over splash")
                       : QStringLiteral("store"));
        storeOpened.open();
    };
    services.createBackup = [&] {
        events.add(QStringLiteral("backup start"));
        storeOpened.wait();
        events.add(QStringLiteral("backup end"));
        return true;
    };
    AppDelegate delegate(services);
    launching = &delegate;
    // Started before the launch, so the measured time contains the whole delay and cannot come out
    // shorter than it.
    sinceStart.start();
    launchUntilEditorShown(delegate, events);

    // The backup runs on a thread of its own, which a loaded machine can start after the store
    // is due: only that the store opens over the splash before the backup ends is fixed.
    const QStringList all = events.all();
    ASSERT_EQ(all.size(), 4) << all.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ((QSet<QString>{all[0], all[1]}), (QSet<QString>{"backup start", "store over splash"}));
    EXPECT_EQ(all.mid(2), (QStringList{"backup end", "editor 1 show"}));
    // A lower bound only: a busy machine makes it later, never earlier.
    EXPECT_GE(storeAfterMs, AppDelegate::kOpenStoreDelayMs);
}

TEST(Launch, splashShowsVersionAndYearCentredWhileTheBackupRuns)
{
    installHost();
    EXPECT_TRUE(defaults().setObject("kLastSelectedTheme", PlistValue("Night")));
    Events events;
    // Holds the backup, and with it the splash window, for as long as the test needs to look at
    // it.
    Gate release;
    std::thread::id backupThread;
    LaunchServices services = recordingServices(events);
    services.createBackup = [&] {
        // Written before the event is added. The main thread reads it only after seeing that
        // event, and the recorder's lock makes the earlier write visible to it.
        backupThread = std::this_thread::get_id();
        // A backup on the main thread gets another name, which ends the wait below as well but
        // fails the comparison of the whole list.
        events.add(dispatch::isMainThread() ? QStringLiteral("backup on main") : QStringLiteral("backup"));
        release.wait();
        return false; // logged; the launch goes on
    };
    AppDelegate delegate(services);
    delegate.start();
    ASSERT_TRUE(runUntil([&] { return events.has("backup") || events.has("backup on main"); }));

    SplashWindow *splash = delegate.splashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->isAnimating());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->versionText(), "Version " + Bundle::main().shortVersion());
    EXPECT_FALSE(Bundle::main().shortVersion().isEmpty());
    EXPECT_TRUE(splash->copyrightText().startsWith(QStringLiteral("\u00A9") +
                                                   QString::number(QDate::currentDate().year())));
    const QRect screen = splash->screen()->geometry();
    // Halves are taken one by one in whole numbers, just as centreOnScreen does. With an odd width
    // such as 361 both use 180, where halving the difference could be one pixel off.
    EXPECT_EQ(splash->pos(), QPoint(screen.x() + screen.width() / 2 - splash->width() / 2,
                                    screen.y() + screen.height() / 2 - splash->height() / 2));

    release.open();
    ASSERT_TRUE(runUntil([&] { return events.has("editor 1 show"); }));
    // The dialog is expected because this test leaves restoreThemeVersion unset. That the list
    // goes on to the editor window shows that the backup's false result did not stop the launch.
    EXPECT_EQ(events.all(), (QStringList{"backup", "editor 1 restore dialog", "editor 1 show"}));
    EXPECT_NE(backupThread, std::this_thread::get_id());
    EXPECT_EQ(delegate.splashWindow(), nullptr);
}

TEST(Launch, secondNewDocumentClosesTheFirstWindowAndSelectsNothing)
{
    installHost();
    EXPECT_TRUE(defaults().setObject("kLastSelectedTheme", PlistValue("Night")));
    // Together with the stored theme this gives the quietest launch: no theme to select and no
    // restore dialog, so the list below contains nothing but windows opening and closing.
    EXPECT_TRUE(defaults().setObject("restoreThemeVersion", PlistValue(1)));
    Events events;
    LaunchServices services = recordingServices(events);
    services.createBackup = [] {
        return true;
    };
    AppDelegate delegate(services);
    launchUntilEditorShown(delegate, events);
    delegate.newDocument();
    // The first window closes before the second one shows, so two editors are never open side by
    // side.
    EXPECT_EQ(events.all(), (QStringList{"editor 1 show", "editor 1 close", "editor 2 show"}));
}

// A new editor window closes the shared colour panel, once the event that opened the window is done.
TEST(Launch, newDocumentClosesTheColourPanelAfterTheCurrentEvent)
{
    struct Panel final : colorpanel::ColorPanel
    {
        void attachColorList(const QString &, const std::vector<colorpanel::Swatch> &) override {}
        void close() override { ++closes; }
        int closes = 0;
    } panel;
    installHost();
    EXPECT_TRUE(defaults().setObject("kLastSelectedTheme", PlistValue("Night")));
    EXPECT_TRUE(defaults().setObject("restoreThemeVersion", PlistValue(1)));
    Events events;
    LaunchServices services = recordingServices(events);
    services.createBackup = [] {
        return true;
    };
    AppDelegate delegate(services);
    launchUntilEditorShown(delegate, events);
    colorpanel::install(&panel);
    // The window opened by the launch asks for a close of its own. Serving the waiting events and
    // then zeroing the counter leaves only what newDocument causes.
    QCoreApplication::processEvents();
    panel.closes = 0;
    delegate.newDocument();
    // Still 0 on return, since the close is put off; it arrives once events are served, which the
    // next line does.
    EXPECT_EQ(panel.closes, 0);
    EXPECT_TRUE(runUntil([&] { return panel.closes == 1; }));
    // The panel is a local object, while the installed pointer lives on in the process: it has to
    // be taken back before the test returns.
    colorpanel::install(nullptr);
}

TEST(Launch, secondNewDocumentOfAFirstLaunchSelectsTheDemoThemeAgain)
{
    installHost();
    Events events;
    LaunchServices services = recordingServices(events);
    services.createBackup = [] {
        return true;
    };
    AppDelegate delegate(services);
    launchUntilEditorShown(delegate, events);
    delegate.newDocument();
    // Being a first launch holds for the whole run, not just for its first window. The second
    // window is therefore given the theme again, unlike after a later launch, where nothing is
    // selected.
    EXPECT_EQ(events.all(), (QStringList{"editor 1 select Demo Default", "editor 1 show", "editor 1 close",
                                         "editor 2 select Demo Default", "editor 2 show"}));
}

// The application's editor window opens the demonstration theme on a first launch.
TEST(Launch, editorWindowOpensTheDemonstrationTheme)
{
    installHost();
    // Only the backup is replaced. The remaining services keep their defaults, so the delegate
    // makes a real EditorWindowEntry, as the application does.
    LaunchServices services;
    services.createBackup = [] {
        return true;
    };
    AppDelegate delegate(services);
    delegate.start();
    // Nothing records events here, so the wait looks at the bridge, which has no editor window
    // until the launch has made one.
    ASSERT_TRUE(runUntil([&] { return delegate.bridge().editorWindow() != nullptr; }));
    auto *window = dynamic_cast<EditorWindowEntry *>(delegate.bridge().editorWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->controller()->selectedThemeName(), "Demo Default");
    EXPECT_EQ(window->window()->windowTitle(), "Logic Pro Tintora");

    // Becomes null when the widget is destroyed, so it tells a window that was deleted from one
    // that was merely hidden by closing.
    const QPointer<QWidget> first = window->window();
    delegate.newDocument();
    EXPECT_TRUE(first.isNull());
    auto *second = dynamic_cast<EditorWindowEntry *>(delegate.bridge().editorWindow());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->window()->isVisible());
}

TEST(Launch, editorSettingsActionShowsTheSettingsPanelWithTheEditorsModel)
{
    installHost();
    LaunchServices services;
    services.createBackup = [] {
        return true;
    };
    AppDelegate delegate(services);
    delegate.start();
    ASSERT_TRUE(runUntil([&] { return delegate.bridge().editorWindow() != nullptr; }));
    auto *window = dynamic_cast<EditorWindowEntry *>(delegate.bridge().editorWindow());
    ASSERT_NE(window, nullptr);
    // Rules out a panel that was there from the start, so the one found later must come from the
    // action.
    EXPECT_EQ(window->window()->findChild<SettingsViewController *>(), nullptr);

    window->controller()->showSettingsDialog();
    auto *settings = window->window()->findChild<SettingsViewController *>();
    ASSERT_NE(settings, nullptr);
    // Checked by itself first, because two null pointers would pass the comparison below.
    EXPECT_NE(settings->previewModel, nullptr);
    EXPECT_EQ(settings->previewModel, window->controller()->previewModel());
}

// The core's request for the built-in theme update dialog shows it inside the editor window.
TEST(Launch, editorRestoreRequestShowsTheUpdateDialogInTheWindow)
{
    installHost();
    LaunchServices services;
    services.createBackup = [] {
        return true;
    };
    AppDelegate delegate(services);
    delegate.start();
    ASSERT_TRUE(runUntil([&] { return delegate.bridge().editorWindow() != nullptr; }));
    auto *window = dynamic_cast<EditorWindowEntry *>(delegate.bridge().editorWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->window()->findChild<ThemeSelectionViewController *>(), nullptr);
    // Called on the window itself; the launch also sees to this on its own when the defaults ask
    // for it, but on a first launch such as this one it does not.
    window->showRestoreThemeDialog();
    auto *dialog = window->window()->findChild<ThemeSelectionViewController *>();
    ASSERT_NE(dialog, nullptr);
    // The parent shows that the dialog sits within the editor's content and is not a window of its
    // own.
    EXPECT_EQ(dialog->parentWidget(), window->controller()->childViewContainerView);
    EXPECT_TRUE(dialog->isVisible());
}

TEST(EditorBridgeWindows, svgRequestCompletesAtOnce_whenNoEditorWindowIsOpen)
{
    Events events;
    AppDelegate delegate(recordingServices(events));
    bool completed = false;
    EditorBridge::shared()->collectNSImageForSVGWithSvgCollections(
        PlistDict{{"a.svg",
                   PlistValue(PlistDict{{"imageCollection", PlistValue(PlistArray{PlistValue("a.png")})}})}},
        [&] { completed = true; });
    // The request completes before the call returns, since without a window nobody else would ever
    // complete it and a waiting caller would hang. The empty list shows that no window was made
    // for its sake.
    EXPECT_TRUE(completed);
    EXPECT_TRUE(events.all().isEmpty());
}

TEST(EditorBridgeWindows, svgRequestGoesToTheOpenEditorWindow_fromAnyThread)
{
    Events events;
    AppDelegate delegate(recordingServices(events));
    // Makes the editor window without going through the launch, so no host and no backup are
    // needed.
    delegate.newDocument();
    auto *editor = dynamic_cast<FakeEditorWindow *>(delegate.bridge().editorWindow());
    ASSERT_NE(editor, nullptr);
    // The name carries a query on purpose: the comparison below shows that the request reaches the
    // window with its keys unaltered.
    const PlistDict request{
        {"a.svg?x=1",
         PlistValue(PlistDict{{"imageCollection", PlistValue(PlistArray{PlistValue("a.png")})}})}};

    bool completed = false;
    EditorBridge::shared()->collectNSImageForSVGWithSvgCollections(request, [&] { completed = true; });
    EXPECT_EQ(editor->rendered, request);
    EXPECT_FALSE(completed); // the window completes when its images are done
    // Emptied before it is called, so the wait further down, which looks at `pending`, can only be
    // ended by the worker's request and not by this one.
    std::exchange(editor->pending, nullptr)();
    EXPECT_TRUE(completed);

    // From a worker: handed to the main thread, which owns the window.
    std::atomic<bool> workerCompleted{false};
    std::thread worker([&] {
        EditorBridge::shared()->collectNSImageForSVGWithSvgCollections(request,
                                                                       [&] { workerCompleted = true; });
    });
    // Joined before any event is served. This works only because the call returns to the worker
    // without waiting for the main thread; if it waited, the two would block each other here.
    worker.join();
    ASSERT_TRUE(runUntil([&] { return bool(editor->pending); }));
    // Reaching the window is not enough: a render carried out on the worker would have filled
    // `pending` as well.
    EXPECT_FALSE(events.has("editor 1 render on other"));
    editor->pending();
    EXPECT_TRUE(workerCompleted);
}

TEST(EditorBridgeWindows, permissionAlertReplacesThePreviousWindow)
{
    Events events;
    AppDelegate delegate(recordingServices(events));
    EditorBridge::shared()->showPermissionIssueAlert();
    EditorBridge::shared()->showPermissionIssueAlert();
    // The old window closes before its successor shows, and the last one stays open.
    EXPECT_EQ(events.all(), (QStringList{"permission 1 show", "permission 1 close", "permission 2 show"}));
}

// The permission window is shown without waiting for the user.
TEST(EditorBridgeWindows, permissionWindowDoesNotWait)
{
    // Made without services, so the bridge shows the real permission window and not the recording
    // one.
    AppDelegate delegate;
    EditorBridge::shared()->showPermissionIssueAlert();
    auto *entry = dynamic_cast<PermissionWindowEntry *>(delegate.bridge().permissionWindow());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->window(), nullptr);
    // Visible as soon as the call returns, without an event being served. Together with the
    // missing modality this shows that the caller is not held up.
    EXPECT_TRUE(entry->window()->isVisible());
    EXPECT_FALSE(entry->window()->isModal());
}

// The launch owns its bridge: registered while it lives, the earlier one back afterwards.
TEST(EditorBridgeWindows, registrationLastsAsLongAsItsOwner)
{
    EXPECT_EQ(EditorBridge::shared(), nullptr);
    {
        AppDelegate outer;
        EXPECT_EQ(EditorBridge::shared(), &outer.bridge());
        {
            // Registrations nest like the scopes: the inner delegate hides the outer one and
            // uncovers it again when destroyed.
            AppDelegate inner;
            EXPECT_EQ(EditorBridge::shared(), &inner.bridge());
        }
        EXPECT_EQ(EditorBridge::shared(), &outer.bridge());
    }
    EXPECT_EQ(EditorBridge::shared(), nullptr);
}

TEST(Launch, helpThatNothingCanOpen_saysWhereTheManualIs)
{
    // Plays a system that has nothing to open the address with, which is the case the alert is
    // for.
    workspace::setURLOpenerForTesting([](const QString &) { return false; });
    AppDelegate delegate;
    delegate.ShowHelp();
    const auto &alerts = testsupport::ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("The user manual could not be opened."));
    // The address has to be in the text, since it is all the user has left to reach the manual by
    // hand.
    EXPECT_TRUE(alerts[0].informativeText.contains(QString::fromLatin1(AppDelegate::kUserManualURL)));
}

TEST(Launch, helpOpensTheUserManualAndAboutShowsTheCopyright)
{
    QStringList opened;
    workspace::setURLOpenerForTesting([&](const QString &url) {
        opened.append(url);
        return true;
    });
    AppDelegate delegate;
    delegate.ShowHelp();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QUrl(opened[0]).isValid());
    EXPECT_EQ(QUrl(opened[0]).path(), "/user-manual/");

    // The opener reported success, so the alert for an unopened manual must not appear. This also
    // makes the about panel the only alert counted below.
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());

    delegate.showAboutPanel();
    const auto &alerts = testsupport::ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].style, modal::AlertStyle::Informational);
    EXPECT_TRUE(alerts[0].informativeText.contains(QStringLiteral("\u00A9") +
                                                   QString::number(QDate::currentDate().year())));
}

// The Quit command runs in the application's own event loop, as in Tintora, and ends it: at once
// without a Colorize run; while the editor window holds its close for a run, only once the run has
// ended and the window has closed itself.
TEST(Launch, quit_endsTheEventLoop_onlyOnceAColorizeRunHasEnded)
{
    const struct
    {
        const char *name;
        bool porting;
    } cases[] = {{"no run", false}, {"a run", true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        AppDelegate delegate;
        // The delegate is not started and so has no editor window; this one is made by the test,
        // which keeps the host and the launch out of it.
        PreviewWindow window(std::make_unique<PreviewViewController>());
        PreviewViewController *c = window.controller();
        window.show();
        if (k.porting)
            c->showPorting();
        QObject scope; // its timers go with it
        // Both flags are set only by the second timer. When the loop ends at the quit, that timer
        // never fires and they stay false, which is just what the case without a run expects.
        bool loopAfterQuit = false;
        bool visibleAfterQuit = false;
        QTimer::singleShot(0, &scope, [&] { delegate.quit(); });
        // Well after the quit, as the run's last step comes.
        QTimer::singleShot(200, &scope, [&] {
            loopAfterQuit = true;
            // Read before the run is ended, since ending it lets the held window close.
            visibleAfterQuit = window.isVisible();
            c->endPorting();
        });
        // Ends a loop that the quit failed to end. Its status of -1 then fails the check below,
        // where otherwise the test would hang.
        QTimer::singleShot(30000, &scope, [] { QCoreApplication::exit(-1); });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(loopAfterQuit, k.porting);
        EXPECT_EQ(visibleAfterQuit, k.porting);
        EXPECT_FALSE(c->isPorting());
        // Holds in both cases: the window closes at the quit itself or, when a run held it, after
        // endPorting.
        EXPECT_FALSE(window.isVisible());
    }
}
