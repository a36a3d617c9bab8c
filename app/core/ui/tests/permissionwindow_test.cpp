#include "appmanagementalertviewcontroller.h"
#include "common/hexstring.h"
#include "permissiontablecellview.h"
#include "permissionviewcontroller.h"
#include "permissionwindowcontroller.h"
#include "testsupport/modalresponder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <gtest/gtest.h>

using testsupport::ModalResponder;

namespace {

// The privacy answers, the write check and its repair as a test sets them; every call is recorded.
struct FakeSystem
{
    bool fullDiskAccess = false;
    bool accessibility = false;
    bool appManagement = false;
    // Read by CheckPermission and overwritten by FixPermission, so after a repair it no longer
    // holds what the test set.
    bool writable = false;
    bool repairSucceeds = false;
    // Counts only together with repairSucceeds: a failed repair leaves the host not writable
    // whatever this says.
    bool writableAfterRepair = false;
    QStringList events;

    // The callbacks capture this object's address, not its values. A field changed later is
    // therefore seen by windows that are already open, and the object must stay in place and
    // outlive them. The three grant queries and the write check leave no event, so tests can
    // compare the event list exactly however often a window asks.
    PermissionServices services()
    {
        PermissionServices s;
        s.isFullDiskAccessEnabled = [this] {
            return fullDiskAccess;
        };
        s.isAccessibiltyEnabled = [this] {
            return accessibility;
        };
        s.isAppManagementEnabled = [this] {
            return appManagement;
        };
        s.CheckPermission = [this] {
            return writable;
        };
        // Reports the repair's own success separately from its effect. With repairSucceeds true
        // and writableAfterRepair false it returns true while CheckPermission still answers false,
        // which is how the "still not writable" cases come about.
        s.FixPermission = [this] {
            events << "fix";
            writable = repairSucceeds && writableAfterRepair;
            return repairSucceeds;
        };
        s.verifyAudioPlugin = [this] {
            events << "verifyAudioPlugin";
        };
        // Only notes the call and reports success; the grants keep their values, so a reset does
        // not turn a granted row into a denied one here.
        s.resetAllSystemPermission = [this] {
            events << "reset";
            return true;
        };
        s.ShowFullDiskAccessSystemPref = [this] {
            events << "pane FullDiskAccess";
        };
        s.ShowAccessibilitySystemPref = [this] {
            events << "pane Accessibility";
        };
        s.ShowAppManagementSystemPref = [this] {
            events << "pane AppManagement";
        };
        s.refreshControls = [this] {
            events << "refreshControls";
        };
        s.relaunchApplication = [this] {
            events << "relaunch";
        };
        // Quitting is only noted, so the test process and the window both carry on, and the cancel
        // cases can still inspect the window afterwards.
        s.quit = [this] {
            events << "quit";
        };
        // These two give fixed answers and add no event, so a call to either cannot upset a
        // comparison of the event list.
        s.processIdentifier = [] {
            return qint64(0);
        };
        s.executablePath = [] {
            return QString();
        };
        return s;
    }
};

// Takes the same hex parser and sRGB conversion as the Color type, so the result can be compared
// with a widget's colour for equality. The text must be a colour the parser accepts, because the
// result is used without a check.
QColor hex(const char *text)
{
    const Color c = HexString::colorWithHexString(QLatin1String(text))->toSRGB().value();
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

// Runs the event loop until the view finished loading (or a generous guard ran out); true when it loaded.
bool waitForLoad(QWebEngineView *view)
{
    // The signal must still be to come when this is called: a load that finished earlier is
    // missed, and the wait then ends with false after 60 seconds. Both connections use the loop as
    // their context, so they end with it and a late signal cannot write to locals that no longer
    // exist.
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return loaded;
}

class PermissionWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The flags survive from one window to the next, so one left set by an earlier test would
        // show "Pending" where "Denied" is expected.
        permissionflags::resetForTesting();
        ModalResponder::current().reset();
        // The alert's web view runs headless here.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        // Both variables are read when the web engine starts, so they have to be set before the
        // first web view of the process is created. Setting them again for later tests changes
        // nothing.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // A local page in place of the tutorial video.
        ASSERT_TRUE(pageFolder.isValid());
        QFile page(pageFolder.filePath("tutorial.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>tutorial</body></html>");
        page.close();
        tutorialPage = QUrl::fromLocalFile(page.fileName());
        // The address belongs to the class rather than to one alert, so it is set before a test
        // creates any alert and has to be cleared again in TearDown.
        AppManagementAlertViewController::setTutorialVideoURL(tutorialPage.toString());
    }
    void TearDown() override
    {
        AppManagementAlertViewController::setTutorialVideoURL({});
        permissionflags::resetForTesting();
        // Catches an alert that a failed assertion left behind before the test could delete it.
        // topLevelWidgets returns a list of its own, so deleting a window does not disturb the
        // loop. The fixture's FakeSystem still exists at this point, so the alert's callbacks stay
        // valid while it is destroyed.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppManagementWindowController *>(w))
                delete w;
        }
    }
    // Set the answers in system before calling this, so that the window's first state is built
    // from them. The caller owns the window, and as a local of the test body it is destroyed
    // before the fixture.
    std::unique_ptr<PermissionWindowController> makeWindow()
    {
        auto window = std::make_unique<PermissionWindowController>(system.services());
        window->show();
        return window;
    }
    FakeSystem system;
    // A new folder for each test, removed with the fixture and so only after the test's own
    // windows are gone.
    QTemporaryDir pageFolder;
    QUrl tutorialPage;
};

} // namespace

TEST_F(PermissionWindow, continueIsShownOnlyWhenAllThreeAreGrantedAndTheHostIsNotWritable)
{
    // Bits 0 to 2 are the three grants and bit 3 is the write check. Only 7 (binary 0111) may show
    // the button; 15 has the same grants but a writable host, so nothing is left to authorise and
    // the button stays hidden.
    for (int bits = 0; bits < 16; ++bits) {
        system.fullDiskAccess = bits & 1;
        system.accessibility = bits & 2;
        system.appManagement = bits & 4;
        system.writable = bits & 8;
        SCOPED_TRACE(testing::Message() << "grants " << (bits & 7) << " writable " << system.writable);
        auto window = makeWindow();
        EXPECT_EQ(!window->contentViewController()->continueBtn->isHidden(), bits == 7);
    }
}

// A grant outranks a pending flag: the second case sets both flags and still expects "Granted" in
// every row with no refresh button. Pending appears only where access is denied and the flag is
// set.
TEST_F(PermissionWindow, rowStatesFollowTheGrantsAndThePendingFlags)
{
    const struct
    {
        bool granted;
        bool pendingFlags;
        const char *status[3];
        const char *image[3];
        bool refreshShown[3];
    } cases[] = {
        {true,
         false,
         {"Granted", "Granted", "Granted"},
         {"greenCircle", "greenCircle", "greenCircle"},
         {false, false, false}},
        {true,
         true,
         {"Granted", "Granted", "Granted"},
         {"greenCircle", "greenCircle", "greenCircle"},
         {false, false, false}},
        {false,
         false,
         {"Denied", "Denied", "Denied"},
         {"redCircle", "redCircle", "redCircle"},
         {false, false, false}},
        // Accessibility is never pending, and its refresh button never shows.
        {false,
         true,
         {"Pending", "Denied", "Pending"},
         {"orangeCircle", "redCircle", "orangeCircle"},
         {true, false, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "granted " << c.granted << " pending flags " << c.pendingFlags);
        // Needed in every pass: the second case sets the flags, and without the reset the third
        // would show "Pending" instead of "Denied".
        permissionflags::resetForTesting();
        if (c.pendingFlags) {
            permissionflags::setFullDiskAccessPending();
            permissionflags::setAppManagementPending();
        }
        system.fullDiskAccess = system.accessibility = system.appManagement = c.granted;
        auto window = makeWindow();
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            PermissionTableCellView *cell = window->contentViewController()->cellForRow(row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->statusTitle->text(), c.status[row]);
            EXPECT_EQ(cell->statusImageName(), c.image[row]);
            // isHidden reads the button's own state, whereas isVisible would also be false if some
            // parent were not shown.
            EXPECT_EQ(!cell->refreshBtn->isHidden(), c.refreshShown[row]);
            // The tag carries the row number, the same numbering that openAction and refreshAction
            // take: 0 is full disk access, 1 accessibility, 2 app management.
            EXPECT_EQ(cell->refreshBtn->property("tag").toInt(), row);
            EXPECT_EQ(cell->openBtn->property("tag").toInt(), row);
        }
    }
}

TEST_F(PermissionWindow, rowsCarryTheirTitlesButtonsAndDescriptions)
{
    auto window = makeWindow();
    PermissionViewController *view = window->contentViewController();
    EXPECT_EQ(view->tableView->rowCount(), 3);
    const struct
    {
        const char *title, *open, *description;
    } rows[] = {
        {"Full Disk Access", "Open Full Disk preferences",
         "Tintora requires Full Disk Access to files and folders on your Mac for theme changes."},
        {"Accessibilty", "Open Accessibilty preferences",
         "Tintora requires Accessibility to save project in Logic Pro."},
        {"App Management", "Open App Management preferences",
         "Tintora requires App Management to change files and folders inside Logic Pro to apply theme."},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        PermissionTableCellView *cell = view->cellForRow(row);
        EXPECT_EQ(cell->titleLabel->text(), rows[row].title);
        EXPECT_EQ(cell->openBtn->text(), rows[row].open);
        EXPECT_EQ(cell->descriptionlabel->text(), rows[row].description);
    }
}

TEST_F(PermissionWindow, openingPanesSetsThePendingFlagsOfRowsZeroAndTwoOnly)
{
    auto window = makeWindow();
    PermissionViewController *view = window->contentViewController();
    // Row 1 goes first, while both flags are still clear from SetUp. Pressed after the others, it
    // could not be shown to leave the flags alone.
    view->cellForRow(1)->openBtn->click();
    EXPECT_FALSE(permissionflags::fullDiskAccessPending());
    EXPECT_FALSE(permissionflags::appManagementPending());
    view->updatePermissionRows();
    EXPECT_EQ(view->cellForRow(1)->statusTitle->text(), "Denied");
    EXPECT_TRUE(view->cellForRow(1)->refreshBtn->isHidden());

    view->cellForRow(0)->openBtn->click();
    EXPECT_TRUE(permissionflags::fullDiskAccessPending());
    EXPECT_FALSE(permissionflags::appManagementPending());
    view->cellForRow(2)->openBtn->click();
    EXPECT_TRUE(permissionflags::appManagementPending());
    // A row number out of range must be ignored; the event list below still holds just the three
    // panes, in the order they were pressed.
    view->openAction(7); // no such row: nothing
    EXPECT_EQ(system.events,
              (QStringList{"pane Accessibility", "pane FullDiskAccess", "pane AppManagement"}));

    // The flags outlive the window: a new one shows both rows pending.
    window.reset();
    // The old window was destroyed by the reset above, so the pending state seen here can only
    // come from the shared flags, not from a widget that was kept.
    window = makeWindow();
    EXPECT_EQ(window->contentViewController()->cellForRow(0)->statusTitle->text(), "Pending");
    EXPECT_EQ(window->contentViewController()->cellForRow(2)->statusTitle->text(), "Pending");
}

TEST_F(PermissionWindow, selectionChangesInstructionsPictureAndEveryRowsColours)
{
    auto window = makeWindow();
    window->resize(900, 500);
    PermissionViewController *view = window->contentViewController();
    // What to do on Linux: four steps that name what each row depends on there.
    const struct
    {
        int row;
        const char *firstLine;
        const char *mentions;
        const char *image;
    } cases[] = {
        {0, "1. Linux asks no consent for files: Tintora reads what the file modes let your user read.",
         "readable for your user", "FullDiskAccess"},
        {1,
         "1. Linux asks no consent for keystrokes: Tintora saves the Logic Pro project and holds its keys "
         "through the X11 window system.",
         "X11 (Xorg) session", "Accessibilty"},
        {2, "1. Linux asks no consent for changing another program's files: their file modes decide.",
         "press it", "AppManagement"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        view->selectRow(c.row);
        // Read as plain text, in which each paragraph is one line, so section 0 to 0 is the whole
        // first step.
        const QString text = view->infoLabel->toPlainText();
        EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0), QString::fromLatin1(c.firstLine));
        EXPECT_TRUE(text.contains(QLatin1String(c.mentions))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("System Privacy preferences"))) << text.toStdString();
        EXPECT_EQ(view->infoImageName(), c.image);
        // Every paragraph: size 13, "#E7E7E7", head indent 16, 12 after.
        int paragraphs = 0;
        for (QTextBlock block = view->infoLabel->document()->begin(); block.isValid(); block = block.next()) {
            ++paragraphs;
            EXPECT_EQ(block.blockFormat().leftMargin(), 16);
            // The negative indent cancels the margin for the first line: 16 - 16 = 0. The step's
            // number starts at the edge and wrapped lines begin at 16.
            EXPECT_EQ(block.blockFormat().textIndent(), -16);
            EXPECT_EQ(block.blockFormat().bottomMargin(), 12);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                EXPECT_EQ(it.fragment().charFormat().font().pointSizeF(), 13);
                EXPECT_EQ(it.fragment().charFormat().foreground().color(), hex("#E7E7E7"));
            }
        }
        // Also keeps the loop above honest: with an empty document its checks would hardly run,
        // and only this count would show it.
        EXPECT_EQ(paragraphs, 4);
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const QColor expected = hex(row == c.row ? "#E7E7E7" : "#525252");
            PermissionTableCellView *cell = view->cellForRow(row);
            EXPECT_EQ(cell->titleLabel->palette().color(QPalette::WindowText), expected);
            EXPECT_EQ(cell->descriptionlabel->palette().color(QPalette::WindowText), expected);
            auto *rowView = qobject_cast<CustomTableRowView *>(view->tableView->cellWidget(row, 0));
            ASSERT_NE(rowView, nullptr);
            EXPECT_EQ(rowView->isSelected(), row == c.row);
            // The selected row's background is the rounded "#1A1A1A"; the others draw none of it.
            const QImage image = rowView->grab().toImage();
            // The middle of the width keeps the probe away from the rounded corners, and y = 2 is
            // close to the row's top edge.
            const QColor probe = image.pixelColor(image.width() / 2, 2);
            // Comparing the two truth values checks both directions: the selected row must have
            // this colour and the other two must not.
            EXPECT_EQ(probe == hex("#1A1A1A"), row == c.row);
        }
    }
}

TEST_F(PermissionWindow, hidesWhileTheApplicationIsInactiveAndComesBackRefreshed)
{
    auto window = makeWindow();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(window->isVisible());
    // Emitting the application's own signal stands in for a real change of focus. The slots run
    // before emit returns, so the result can be checked at once without an event loop.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(window->isVisible());
    // Changed while the window is hidden, so "Granted" below proves that the rows are read again
    // on return and not merely shown as they were.
    system.fullDiskAccess = true;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->contentViewController()->cellForRow(0)->statusTitle->text(), "Granted");

    // Once closed, the window no longer follows the application.
    window->close();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PermissionWindow, refreshRelaunchesForRowsZeroAndTwo_resetRunsTheToolThenRelaunches)
{
    auto window = makeWindow();
    PermissionViewController *view = window->contentViewController();
    // Tag 1 is a real row whose refresh does nothing, and 5 is no row at all; both must leave the
    // event list empty.
    for (int tag : {0, 1, 2, 5}) {
        SCOPED_TRACE(tag);
        system.events.clear();
        view->refreshAction(tag);
        EXPECT_EQ(system.events, (tag == 0 || tag == 2 ? QStringList{"relaunch"} : QStringList{}));
    }
    system.events.clear();
    view->resetBtn->click();
    // The list is compared in order, so relaunching before the reset has run would fail.
    EXPECT_EQ(system.events, (QStringList{"reset", "relaunch"}));
}

// Cancel is given a repair that would work, so a lone "quit" shows that no repair was tried.
// Otherwise the write check after the repair decides: "still not writable" has a successful
// repair, yet it skips verifyAudioPlugin and ends in the alert like a failed one. Controls are
// refreshed on both outcomes.
TEST_F(PermissionWindow, authorisationCancelQuitsSuccessClosesFailureOpensTheTerminalAlert)
{
    const struct
    {
        const char *what;
        int answer;
        bool repairSucceeds, writableAfterRepair;
        QStringList events;
        bool windowOpen;
        bool appManagementAlert;
    } cases[] = {
        {"cancel", modal::kSecondButton, true, true, {"quit"}, true, false},
        {"repaired",
         modal::kFirstButton,
         true,
         true,
         {"fix", "verifyAudioPlugin", "refreshControls"},
         false,
         false},
        {"repair failed", modal::kFirstButton, false, false, {"fix", "refreshControls"}, false, true},
        {"still not writable", modal::kFirstButton, true, false, {"fix", "refreshControls"}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the alerts recorded in the previous pass; otherwise the count of one below would
        // fail from the second case on.
        ModalResponder::current().reset();
        ModalResponder::current().alertAnswers = {c.answer};
        // Continue is shown only with all three grants and a host that is not writable, so each
        // case starts from exactly that. The assignment replaces the values in place, so the
        // address held by the callbacks remains right.
        system = FakeSystem{.fullDiskAccess = true,
                            .accessibility = true,
                            .appManagement = true,
                            .writable = false,
                            .repairSucceeds = c.repairSucceeds,
                            .writableAfterRepair = c.writableAfterRepair,
                            .events = {}};
        auto window = makeWindow();
        PermissionViewController *view = window->contentViewController();
        ASSERT_FALSE(view->continueBtn->isHidden());
        view->continueBtn->click();

        const auto &alerts = ModalResponder::current().alerts;
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "Permissions Issue");
        EXPECT_EQ(alerts[0].firstButton, "Authorize");
        EXPECT_EQ(alerts[0].secondButton, "Cancel");
        EXPECT_EQ(alerts[0].informativeText,
                  "Attention! It seems you don't have write permission.\r\nPlease authorize Tintora.");
        EXPECT_EQ(system.events, c.events);
        // The window is still read after it has closed, so closing must hide it and not delete it;
        // the unique_ptr remains the owner.
        EXPECT_EQ(window->isVisible(), c.windowOpen);
        AppManagementWindowController *alert = view->appManagementWindow();
        ASSERT_EQ(alert != nullptr, c.appManagementAlert);
        if (alert) {
            EXPECT_TRUE(alert->isVisible());
            EXPECT_TRUE(alert->contentViewController()->showingTerminalWindowView);
            EXPECT_EQ(alert->windowTitle(), "Authorization Failed");
            // The alert is a window of its own that outlasts the closed permission window, so each
            // pass removes it before the next one starts.
            delete alert;
        }
    }
}

TEST_F(PermissionWindow, appManagementAlertContentsInBothModes)
{
    const struct
    {
        bool terminal;
        const char *title, *image;
        bool imageShown, webShown, continueShown;
        const char *checkTitle;
        const char *info;
    } cases[] = {
        {false, "Permission Issue", "AppManagementPref", true, false, true, "Check Now",
         "Please enable Tintora in your App Management settings under Privacy & security."},
        {true, "Authorization Failed", "TerminalWindowHelp", false, true, false, "Open Terminal",
         "Please follow the steps in this video to grant yourself read & write permissions to the Logic Pro "
         "resource files."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terminal ? "terminal" : "first");
        AppManagementWindowController window(system.services());
        AppManagementAlertViewController *alert = window.contentViewController();
        EXPECT_FALSE(alert->showingTerminalWindowView); // every alert starts in the first mode
        // Setting the flag is followed by updateAlertContent, which brings the title, picture,
        // buttons and text into line with it. The window is shown only afterwards, because
        // isVisible is false for any child of a hidden window.
        alert->showingTerminalWindowView = c.terminal;
        alert->updateAlertContent();
        window.show();
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(window.windowTitle(), c.title);
        EXPECT_EQ(alert->imageName(), c.image);
        EXPECT_EQ(alert->imageView->isVisible(), c.imageShown);
        ASSERT_NE(alert->webView, nullptr);
        EXPECT_EQ(alert->webView->isVisible(), c.webShown);
        EXPECT_EQ(alert->continueButton->isVisible(), c.continueShown);
        EXPECT_EQ(alert->checkNowButton->text(), c.checkTitle);
        EXPECT_TRUE(alert->checkNowButton->isVisible());
        EXPECT_EQ(alert->infoTextField->text(), c.info);
        // The tutorial page may open no windows by script; it is the address the setting names.
        EXPECT_FALSE(alert->webView->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
        // In the first mode the web view is hidden but must load the tutorial all the same, so the
        // page is there when the alert changes to the terminal mode.
        if (!c.terminal) {
            ASSERT_TRUE(waitForLoad(alert->webView));
            EXPECT_EQ(alert->webView->url(), tutorialPage);
        }
    }
}

// Unlike the permission window, the alert needs no grants to offer its continue button, and it
// does not call refreshControls. A repair that leaves the host not writable keeps this same window
// open and switches it to the terminal mode; no second alert is created.
TEST_F(PermissionWindow, appManagementAlertAuthorisation)
{
    const struct
    {
        const char *what;
        int answer;
        bool repairSucceeds, writableAfterRepair;
        QStringList events;
        bool windowOpen, terminal;
    } cases[] = {
        {"cancel", modal::kSecondButton, true, true, {"quit"}, true, false},
        {"repaired", modal::kFirstButton, true, true, {"fix", "verifyAudioPlugin"}, false, false},
        {"repair failed", modal::kFirstButton, false, false, {"fix"}, true, true},
        {"still not writable", modal::kFirstButton, true, false, {"fix"}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ModalResponder::current().reset();
        ModalResponder::current().alertAnswers = {c.answer};
        system = FakeSystem{
            .repairSucceeds = c.repairSucceeds, .writableAfterRepair = c.writableAfterRepair, .events = {}};
        // Created on the heap and watched by a QPointer because a successful repair closes the
        // window. If closing also deletes it, the pointer becomes null and the checks below still
        // hold; if it is only hidden, it is deleted at the end of the pass.
        auto *window = new AppManagementWindowController(system.services());
        QPointer<AppManagementWindowController> alive(window);
        window->show();
        window->contentViewController()->continueButton->click();
        ASSERT_EQ(ModalResponder::current().alerts.size(), 1u);
        EXPECT_EQ(ModalResponder::current().alerts[0].firstButton, "Authorize");
        EXPECT_EQ(system.events, c.events);
        EXPECT_EQ(alive && alive->isVisible(), c.windowOpen);
        if (alive) {
            EXPECT_EQ(alive->contentViewController()->showingTerminalWindowView, c.terminal);
            EXPECT_EQ(alive->windowTitle(), c.terminal ? "Authorization Failed" : "Permission Issue");
            delete alive;
        }
    }
}

TEST_F(PermissionWindow, checkNowOpensTheAppManagementPaneInTheFirstMode_quitQuits)
{
    AppManagementWindowController window(system.services());
    window.show();
    // A new alert is already in the first mode, where this button opens the settings pane. The
    // window has to stay open so the user can come back and continue from it.
    window.contentViewController()->checkNowButton->click();
    EXPECT_EQ(system.events, QStringList{"pane AppManagement"});
    EXPECT_TRUE(window.isVisible());
    window.contentViewController()->quitButton->click();
    EXPECT_EQ(system.events, (QStringList{"pane AppManagement", "quit"}));
}
