/*
 * Drives the settings view through a real container widget and checks what it stores, asks, prints
 * and launches. Before each case the fixture builds a 12.0.1 host, records and settles it in the
 * shared utility, stores its path in the defaults and replaces the relaunch hooks with recorders.
 * A case then opens the view, types or browses to a path, presses a button and compares the
 * defaults, the alerts and the recorded launches. Alerts and file panels are answered by the
 * shared responder, so answers must be queued before the click that raises them.
 */
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "instance/singleinstance.h"
#include "relaunch.h"
#include "settingsviewcontroller.h"
#include "testsupport/hostfixture.h"
#include "testsupport/modalresponder.h"
#include "utility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testsupport::makeHostBundle;
using testsupport::ModalResponder;

namespace {

// The defaults key the view reads and writes. The cases use it directly, so that they compare with
// what is stored rather than with what the view shows.
const QString kPathKey = QStringLiteral("LogicProPath");

// The editor window as the settings view sees it: a window whose content records the presses that
// reach it, with the container for child views over it.
class EditorStandIn final : public QWidget
{
public:
    // The container is a child of this window, so Qt deletes it, and any view still inside it,
    // together with the window.
    EditorStandIn() : container(new QWidget(this))
    {
        resize(600, 400);
        container->setGeometry(rect());
        // A child hidden explicitly stays hidden when its parent is shown. The container being
        // visible later therefore proves that opening the view showed it.
        container->hide();
    }
    int presses = 0;
    QWidget *container;

protected:
    // Qt passes a mouse press that a child ignores on to its parent, so a press let through by the
    // overlay would climb through the container and be counted here.
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

class SettingsView : public testing::Test
{
protected:
    // The utility, the defaults and the responder are shared by the whole process, so each case
    // first puts them back into a known state. The utility is settled last, after its path and
    // framework info are in place, which is also the order initialize() uses.
    void SetUp() override
    {
        utility.resetForTesting();
        ModalResponder::current().reset();
        QDir().mkpath(standardpaths::applications());
        host = makeHostBundle(standardpaths::applications(), "12.0.1", {.bundleName = "Logic Pro.app"});
        // As start-up leaves it: the host recorded and settled, its path stored.
        ASSERT_TRUE(utility.isSupportedLogicProVersion(host));
        utility.setLogicProApplicationPath(host);
        utility.initializeFrameworkInfo();
        utility.settleHostForTesting();
        ASSERT_TRUE(defaults.setObject(kPathKey, PlistValue(host)));
        // The version and path are copied now so that TearDown can tell whether examining other
        // bundles moved the recorded host.
        recordedVersion = utility.getLogicProVersionStr();
        recordedPath = utility.logicProApplicationPath();
        // With these hooks no process is started and the test program is not ended: launches and
        // quits are only recorded. The launch succeeds as long as launchError is empty.
        relaunch::setHooksForTesting({.executablePath = {},
                                      .launch =
                                          [this](const QString &program, QString *error) {
                                              launches.append(program);
                                              if (!launchError.isEmpty())
                                                  *error = launchError;
                                              return launchError.isEmpty();
                                          },
                                      .quit =
                                          [this] {
                                              ++quits;
                                          }});
    }
    // The hooks go first because their lambdas hold a pointer to this fixture, which is destroyed
    // right after.
    void TearDown() override
    {
        relaunch::setHooksForTesting({});
        // Whatever a case did, start-up's host is still the recorded one.
        EXPECT_EQ(utility.getLogicProVersionStr(), recordedVersion);
        EXPECT_EQ(utility.logicProApplicationPath(), recordedPath);
        // 33 is the version code that the fixture's 12.0.1 host yields. A case that examines a
        // 10.4 bundle must leave it unchanged.
        EXPECT_EQ(utility.getLogicProversion(), 33);
    }

    // The view becomes a child of the container, so a case may leave it open and the editor's
    // destruction deletes it.
    SettingsViewController *open()
    {
        return SettingsViewController::showInContainer(editor.container, nullptr);
    }
    // QLineEdit emits textEdited only for input by the user, not for setText. The signal is sent
    // by hand so that the view reacts as it would to typing.
    static void type(SettingsViewController *view, const QString &text)
    {
        view->logicProPathTextField()->setText(text);
        emit view->logicProPathTextField()->textEdited(text);
    }

    Utility &utility = Utility::sharedInstance();
    UserDefaults &defaults = UserDefaults::standard();
    QString host;
    QString recordedVersion;
    QString recordedPath;
    EditorStandIn editor;
    QStringList launches;
    // Empty means the recorded launch succeeds; any other text makes it fail with that text as the
    // reason.
    QString launchError;
    int quits = 0;
};

} // namespace

// The button must be enabled only when the typed path differs from the stored one and also leads
// to a supported host. Each row of the table breaks one of these conditions, apart from the single
// row that meets both.
TEST_F(SettingsView, saveButtonFollowsEveryEditAndIsEnabledOnlyForAnotherSupportedHost)
{
    SettingsViewController *view = open();
    EXPECT_EQ(view->logicProPathTextField()->text(), host);
    EXPECT_FALSE(view->saveButton()->isEnabled()); // after loading: the stored path itself

    QTemporaryDir dir;
    const QString plainFile = dir.filePath("notes.txt");
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Only read and write rights are left, so the path exists but cannot be run.
    QFile::setPermissions(plainFile, QFile::ReadOwner | QFile::WriteOwner);
    const QString emptyFolder = dir.filePath("Folder.app");
    QDir().mkpath(emptyFolder);
    const QString otherIdentifier = makeHostBundle(
        dir.path(), "12.0.1", {.bundleName = "Stranger.app", .identifier = "com.example.other"});
    const QString oldHost = makeHostBundle(dir.path(), "10.4", {.bundleName = "Old.app"});
    // It has the same version as the stored host but another path, so the path alone makes the
    // difference between disabled and enabled.
    const QString newHost = makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"});

    // The rows run in order on one view. The last one follows the only enabled row, which shows
    // that the button is also switched off again and not merely left in its first state.
    const struct
    {
        const char *what;
        QString path;
        bool enabled;
    } cases[] = {
        {"the same path", host, false},
        {"empty", QString(), false},
        {"nothing there", dir.filePath("Missing.app"), false},
        {"not executable", plainFile, false},
        {"a folder without Info.plist", emptyFolder, false},
        {"another identifier", otherIdentifier, false},
        {"a 10.4 host", oldHost, false},
        {"a 12.0.1 host", newHost, true},
        {"back to the same path", host, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        type(view, c.path);
        EXPECT_EQ(view->saveButton()->isEnabled(), c.enabled);
    }
}

// Browsing must lead to the same judgement as typing, and a cancelled panel must change neither
// the text nor the state of the button.
TEST_F(SettingsView, browseTakesTheChosenHost_aCancelledPanelKeepsTheText)
{
    QTemporaryDir dir;
    const QString newHost = makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"});
    SettingsViewController *view = open();
    ModalResponder &responder = ModalResponder::current();

    // Each step starts from the text the previous one left. Step two is cancelled and so keeps the
    // new host and the enabled button; step four keeps the stored path and the disabled one.
    const struct
    {
        const char *what;
        QString attempt; // empty: the panel is cancelled
        QString text;
        bool enabled;
    } steps[] = {
        {"a 12.0.1 host", newHost, newHost, true},
        {"cancelled", QString(), newHost, true},
        {"the same path", host, host, false},
        {"cancelled again", QString(), host, false},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        responder.panelEntries = {host, newHost};
        // Left empty, this list makes the panel end as cancelled, so the previous step's choice
        // has to be cleared.
        responder.panelAttempts.clear();
        if (!s.attempt.isEmpty())
            responder.panelAttempts.push_back(s.attempt);
        // A cancelled panel still runs the update: typed text the panel left alone is judged anew.
        view->browseButton()->click();
        EXPECT_EQ(view->logicProPathTextField()->text(), s.text);
        EXPECT_EQ(view->saveButton()->isEnabled(), s.enabled);
    }
    // One panel for each of the four steps: the cancelled ones were shown too.
    EXPECT_EQ(responder.panels.size(), 4u);
}

// With no stored path the view falls back to the default location and also treats it as the old
// path to compare with.
TEST_F(SettingsView, withoutAStoredPathTheDefaultShows_disabledUntilAnotherPath)
{
    ASSERT_TRUE(defaults.remove(kPathKey));
    SettingsViewController *view = open();
    EXPECT_EQ(view->logicProPathTextField()->text(), standardpaths::applications() + "/Logic Pro.app");
    EXPECT_EQ(view->oldLogicProPath(), standardpaths::applications() + "/Logic Pro.app");
    // SetUp built a supported host under this very name, so the button is disabled because the
    // path is unchanged and not because the host is refused.
    EXPECT_FALSE(view->saveButton()->isEnabled());
    QTemporaryDir dir;
    type(view, makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"}));
    EXPECT_TRUE(view->saveButton()->isEnabled());
}

TEST_F(SettingsView, savingAMissingPathAlertsAndRefocusesTheField)
{
    editor.show();
    // Qt reports a focus widget only within the active window, so the focus checks below need the
    // editor to be shown and active.
    QApplication::setActiveWindow(&editor);
    SettingsViewController *view = open();
    // A QPointer turns null when its object is deleted, so the view can be checked later without
    // touching freed memory.
    QPointer<SettingsViewController> alive(view);
    const QString missing = QDir::tempPath() + "/no such host.app";
    type(view, missing);
    // Focus is moved off the text field first; otherwise finding it there afterwards would prove
    // nothing.
    view->cancelButton()->setFocus(); // the save button is disabled for a missing path
    ASSERT_EQ(QApplication::focusWidget(), view->cancelButton());
    // Called directly because clicking a disabled button does nothing.
    view->saveAction();

    const auto &alerts = ModalResponder::current().alerts;
    // Exactly one alert: the save stops at the missing path and does not go on to ask for a
    // restart.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "");
    EXPECT_EQ(alerts[0].firstButton, "Ok");
    EXPECT_EQ(alerts[0].secondButton, "");
    EXPECT_EQ(alerts[0].informativeText,
              "The specified Logic Pro path does not exist. Please enter a valid path.");
    EXPECT_EQ(QApplication::focusWidget(), view->logicProPathTextField());
    EXPECT_TRUE(alive && alive->isVisible());
    EXPECT_EQ(defaults.string(kPathKey), host);
    EXPECT_TRUE(launches.isEmpty());
}

TEST_F(SettingsView, cancelInTheRestartAlertStoresNothingAndKeepsTheView)
{
    QTemporaryDir dir;
    const QString newHost = makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"});
    editor.show();
    SettingsViewController *view = open();
    type(view, newHost);
    // The alert runs inside the click below, so its answer has to be waiting beforehand.
    ModalResponder::current().alertAnswers = {modal::kSecondButton};
    view->saveButton()->click();

    const auto &alerts = ModalResponder::current().alerts;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Restart Required");
    EXPECT_EQ(alerts[0].firstButton, "Restart Now");
    EXPECT_EQ(alerts[0].secondButton, "Cancel");
    EXPECT_EQ(alerts[0].informativeText,
              "You have changed the Logic Pro path. Please restart the app for the changes to take effect.");
    // The path is written only after the restart is agreed to, so cancelling leaves the old one in
    // the defaults.
    EXPECT_EQ(defaults.string(kPathKey), host);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(editor.container->isVisible());
    EXPECT_EQ(view->parentWidget(), editor.container);
}

// Follows the whole successful path: agree, write the defaults to disk, launch, quit and close the
// view.
TEST_F(SettingsView, restartNowStoresThePathLaunchesOurselvesOnceAndQuits)
{
    QTemporaryDir dir;
    const QString newHost = makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"});
    editor.show();
    SettingsViewController *view = open();
    QPointer<SettingsViewController> alive(view);
    type(view, newHost);
    ModalResponder::current().alertAnswers = {modal::kFirstButton};
    testing::internal::CaptureStdout();
    view->saveButton()->click();
    const std::string printed = testing::internal::GetCapturedStdout();

    // Through to the file, not only the defaults in memory.
    const std::optional<PlistDict> file = plist::readDictionaryFile(defaults.filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value(kPathKey).toString(), newHost);
    // The fixture sets no executable path hook, so the application's own path is used. Comparing
    // with a list of one entry also proves that it was launched just once.
    EXPECT_EQ(launches, QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(printed, "App is relaunching...\n");
    // Closed: the container hides and keeps no view.
    EXPECT_FALSE(editor.container->isVisible());
    // The view is deleted through a posted event, which must be delivered by hand as no event loop
    // runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

// In both rows the path is stored but the application does not quit, as nothing has taken over
// from it.
TEST_F(SettingsView, failedRelaunchPrintsWhyAndTheApplicationStays)
{
    QTemporaryDir dir;
    const QString newHost = makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"});
    const struct
    {
        const char *what;
        bool noExecutable;
        std::string printed;
        // How often the launch hook is called: once when the launch itself fails, and not at all
        // when there is no executable path to pass to it.
        int launches;
    } cases[] = {
        {"the launch fails", false, "Failed to launch the app: no room for another process\n", 1},
        {"no executable path", true, "Failed to get app executable path\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        launches.clear();
        launchError = QStringLiteral("no room for another process");
        // These hooks replace the fixture's for this round, and their launch always fails.
        relaunch::Hooks hooks{.executablePath = {},
                              .launch =
                                  [this](const QString &program, QString *error) {
                                      launches.append(program);
                                      *error = launchError;
                                      return false;
                                  },
                              .quit =
                                  [this] {
                                      ++quits;
                                  }};
        if (c.noExecutable)
            hooks.executablePath = [] {
                // An empty optional means that the path could not be found, which ends the
                // relaunch before the launch hook.
                return std::optional<QString>();
            };
        relaunch::setHooksForTesting(hooks);
        // The first round stored the new host. Unless the old path is put back before the view
        // opens, the second round would type an unchanged path and find the save button disabled.
        ASSERT_TRUE(defaults.setObject(kPathKey, PlistValue(host)));
        SettingsViewController *view = open();
        type(view, newHost);
        testing::internal::CaptureStdout();
        view->saveButton()->click();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(launches.size(), c.launches);
        EXPECT_EQ(quits, 0);
        // Stored all the same, so the next start by hand uses it.
        EXPECT_EQ(defaults.string(kPathKey), newHost);
    }
}

// The place must be given up before the launch, or the new process would find it taken, and it
// must be claimed again if the launch fails.
TEST_F(SettingsView, restart_leavesTheNewProcessTheOneInstancesPlace_andKeepsItWhenTheLaunchFails)
{
    // This process as the running application: the one instance of the user.
    const QString runtime = standardpaths::runtime();
    SingleInstance running(runtime, QStringLiteral("tintora"));
    ASSERT_TRUE(running.becomePrimary());
    QTemporaryDir dir;
    const QString newHost = makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"});
    // The failing launch has to come first: it leaves this process in its place, whereas the
    // successful one gives the place up for good.
    for (const bool launchFails : {true, false}) {
        SCOPED_TRACE(launchFails ? "the launch fails" : "the launch succeeds");
        // Set inside the launch hook by a temporary instance that tries to take the place at that
        // moment. It is destroyed within the same statement, so the place is free again when the
        // hook returns.
        bool newProcessFirst = false;
        relaunch::setHooksForTesting(
            {.executablePath = {},
             .launch =
                 [&](const QString &, QString *error) {
                     // What the new process does first: take the place,
                     // rather than hand its start to the ending one.
                     newProcessFirst = SingleInstance(runtime, QStringLiteral("tintora")).becomePrimary();
                     *error = QStringLiteral("no room");
                     return !launchFails;
                 },
             .quit =
                 [] {
                 }});
        SettingsViewController *view = open();
        type(view, newHost);
        ModalResponder::current().alertAnswers = {modal::kFirstButton};
        testing::internal::CaptureStdout();
        view->saveButton()->click();
        (void)testing::internal::GetCapturedStdout();
        EXPECT_TRUE(newProcessFirst);
        EXPECT_EQ(running.isPrimary(), launchFails) << "the application that stays keeps its place";
        // After a failed launch this process is the primary again. After a successful one there is
        // none, since this process stepped aside and the temporary instance is gone.
        EXPECT_EQ(SingleInstance::primary(), launchFails ? &running : nullptr);
        ASSERT_TRUE(defaults.setObject(kPathKey, PlistValue(host)));
    }
}

TEST_F(SettingsView, pressesOnTheOverlayNeverReachTheEditor)
{
    editor.show();
    SettingsViewController *view = open();
    auto *label = view->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    // The view's own surface and a label on it are both tried, as each could let a press through
    // to its parent.
    for (QWidget *target : {static_cast<QWidget *>(view), static_cast<QWidget *>(label)}) {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // Sending the event straight to the target skips the search for the widget under the
        // pointer, but an ignored press still travels up through the parents to the editor.
        QApplication::sendEvent(target, &press);
    }
    EXPECT_EQ(editor.presses, 0);
}

// Cancel and the cross must both close the view in the same way, and a second view must open
// normally after the first.
TEST_F(SettingsView, closeHidesTheContainerAndRemovesTheView)
{
    for (const char *button : {"cancel", "cross"}) {
        SCOPED_TRACE(button);
        editor.show();
        SettingsViewController *view = open();
        QPointer<SettingsViewController> alive(view);
        EXPECT_TRUE(editor.container->isVisible());
        (QByteArray(button) == "cancel" ? view->cancelButton() : view->crossButton())->click();
        EXPECT_FALSE(editor.container->isVisible());
        // The view has to leave the container at once, before its deferred deletion below is
        // carried out.
        EXPECT_TRUE(editor.container->findChildren<SettingsViewController *>().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive);
        EXPECT_EQ(defaults.string(kPathKey), host);
    }
}

// If the path cannot be written, a restart would come up with the old host, so the application
// must stay open with the typed text kept.
TEST_F(SettingsView, aPathThatCannotBeStoredDoesNotRestart)
{
    QTemporaryDir dir;
    const QString newHost = makeHostBundle(dir.path(), "12.0.1", {.bundleName = "Second Logic.app"});
    editor.show();
    SettingsViewController *view = open();
    type(view, newHost);
    ASSERT_TRUE(view->saveButton()->isEnabled());
    // The defaults file cannot be replaced once a folder stands in its place.
    ASSERT_TRUE(QFile::remove(defaults.filePath()));
    // The button was enabled before this point, so the click gets as far as storing the path and
    // fails there.
    ASSERT_TRUE(QDir().mkpath(defaults.filePath()));
    ModalResponder::current().alertAnswers = {modal::kFirstButton};
    view->saveButton()->click();

    EXPECT_TRUE(launches.isEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(editor.container->isVisible());
    EXPECT_EQ(view->logicProPathTextField()->text(), newHost);
    // The folder is removed so that later cases can write their defaults file again.
    QDir(defaults.filePath()).removeRecursively();
}
