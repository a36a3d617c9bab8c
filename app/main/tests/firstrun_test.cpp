// What a newcomer meets in the first minutes, through the application's real windows on the
// demonstration set-up: the editor window fits a small screen, is dark, and the permission window
// opens only when something Linux can withhold is missing.
#include "appdelegate.h"
#include "editorwindowentry.h"
#include "foundation/standardpaths.h"
#include "hoverbutton.h"
#include "permissiontablecellview.h"
#include "permissionviewcontroller.h"
#include "permissionwindowcontroller.h"
#include "permissionwindowentry.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "system/accessibility.h"
#include "testsupport/hostfixture.h"
#include "testsupport/webtesthelpers.h"
#include "themeselectionviewcontroller.h"
#include "utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

bool serveUntil(const std::function<bool()> &condition)
{
    // The cap only keeps a broken launch from hanging the run; no result depends on it.
    return webtest::waitUntil(condition, 120000);
}

// The part of `widget` that shows inside `window`'s rectangle is all of it.
bool wholeInside(const QWidget *widget, const QWidget *window)
{
    // The widget must be a descendant of the window, since mapTo() walks up its parents. Both
    // edges count as inside: in a window 1280 wide, a button 100 wide at x 1180 ends on pixel 1279
    // and passes, while one at x 1181 fails.
    const QRect at(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(at);
}

// Every test begins with a host of version 12.0.1 in the applications folder. Launching is left to
// the test itself, so that it can set its environment first.
class FirstRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // The mark that the permission window was shown is not tied to one controller object, so
        // it would carry over from an earlier test.
        PreviewViewController::resetPermissionWindowShownForTesting();
        QDir().mkpath(standardpaths::applications());
        testsupport::makeHostBundle(standardpaths::applications(), QStringLiteral("12.0.1"));
    }
    void TearDown() override
    {
        // The application goes first, and its windows with it, so that nothing still running uses
        // the shared state reset below.
        delegate.reset();
        PreviewViewController::resetPermissionWindowShownForTesting();
        systeminfo::setAccessibilityTrusted(std::nullopt);
        Utility::sharedInstance().resetForTesting();
    }

    void launch()
    {
        LaunchServices services;
        // Only the backup is replaced: it reports success at once, and the start goes on as if one
        // had been made.
        services.createBackup = [] {
            return true;
        };
        delegate = std::make_unique<AppDelegate>(services);
        delegate->start();
        // The bridge stores the window before it calls show(), so a window that exists need not be
        // visible yet. That is why there are two waits.
        ASSERT_TRUE(serveUntil([&] { return delegate->bridge().editorWindow() != nullptr; }));
        editor = dynamic_cast<EditorWindowEntry *>(delegate->bridge().editorWindow());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(serveUntil([&] { return editor->window()->isVisible(); }));
    }

    // Owns the bridge and, through it, the windows.
    std::unique_ptr<AppDelegate> delegate;
    // Borrowed from the bridge: it dangles once the delegate is reset, until launch() sets it
    // again.
    EditorWindowEntry *editor = nullptr;
};

} // namespace

TEST_F(FirstRun, editorWindow_fitsA1280x800Screen_withEveryControlAndTheUpdateDialogInside)
{
    launch();
    PreviewWindow *window = editor->window();
    // The larger value counts in each direction: a hint of 1100x820 with a minimum of 1200x700
    // gives 1200x820, which would fail on height.
    const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(smallest.width(), 1280);
    EXPECT_LE(smallest.height(), 800);

    window->resize(1280, 800);
    QCoreApplication::processEvents();
    // A window cannot shrink below its minimum, so this makes sure that the positions below are
    // measured at the intended size.
    ASSERT_EQ(window->size(), QSize(1280, 800));
    PreviewViewController *c = editor->controller();
    for (QPushButton *button : c->view()->findChildren<QPushButton *>()) {
        // Only direct children of the view are measured; buttons nested in other containers or
        // hidden are passed over.
        if (button->isVisibleTo(window) && button->parentWidget() == c->view()) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_TRUE(wholeInside(button, window));
        }
    }
    // Named on its own because the loop would silently pass over this button if it were hidden or
    // nested deeper.
    EXPECT_TRUE(wholeInside(c->btnColorize, window));

    // The update dialog of the built-in themes: its Status column and Update button show whole.
    c->showRestoreThemeDialog();
    QCoreApplication::processEvents();
    auto *dialog = c->view()->findChild<ThemeSelectionViewController *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(wholeInside(dialog->updateBundleButton, window));
    QTableWidget *table = dialog->tableView;
    const int last = table->columnCount() - 1;
    EXPECT_EQ(table->horizontalHeaderItem(last)->text(), QStringLiteral("Status"));
    // This is one past the column's last pixel, hence the 1 taken off below: a column at 500 that
    // is 120 wide gives 620, and its last pixel is 619.
    const int statusRight = table->columnViewportPosition(last) + table->columnWidth(last);
    EXPECT_LE(table->viewport()->mapTo(window, QPoint(statusRight - 1, 0)).x(), window->width() - 1);
}

TEST_F(FirstRun, editorWindow_andItsPanels_areDark)
{
    launch();
    PreviewWindow *window = editor->window();
    const QPalette palette = window->palette();
    // Lightness runs from 0 to 255, so backgrounds must lie in about the darkest quarter and text
    // in about the brightest.
    EXPECT_LT(palette.color(QPalette::Window).lightness(), 64);
    EXPECT_LT(palette.color(QPalette::Base).lightness(), 64);
    EXPECT_GT(palette.color(QPalette::WindowText).lightness(), 192);
    EXPECT_GT(palette.color(QPalette::ButtonText).lightness(), 192);
    // The update dialog inside the window takes the same palette.
    editor->controller()->showRestoreThemeDialog();
    auto *dialog = editor->controller()->view()->findChild<ThemeSelectionViewController *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), palette.color(QPalette::Window));
    EXPECT_EQ(dialog->tableView->palette().color(QPalette::Text), palette.color(QPalette::Text));
}

TEST_F(FirstRun, permissionWindow_opensOnlyWhenSomethingIsMissing_andSaysWhatToDoOnLinux)
{
    // No consent database and host files the user owns: Linux withholds only what the session does.
    struct Case
    {
        const char *session, *display, *wayland;
        bool opens;
    };
    // An X display is named in both cases, so what differs is the session type and the Wayland
    // display.
    const Case cases[] = {{"x11", ":0", "", false}, {"wayland", ":0", "wayland-0", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.session);
        qputenv("XDG_SESSION_TYPE", c.session);
        qputenv("DISPLAY", c.display);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        // SetUp() runs once for the whole test, so the second case needs its own reset before it
        // launches.
        PreviewViewController::resetPermissionWindowShownForTesting();
        Utility::sharedInstance().resetForTesting();
        launch();
        EXPECT_EQ(editor->controller()->permissionIssueBtn->isHidden(), !c.opens);
        auto *entry = dynamic_cast<PermissionWindowEntry *>(delegate->bridge().permissionWindow());
        // The cast of a null window is null too, so this one check covers both the window that
        // must open and the one that must not.
        ASSERT_EQ(entry != nullptr, c.opens);
        if (entry) {
            PermissionViewController *view = entry->window()->contentViewController();
            const QStringList expected{"Granted", "Denied", "Granted"};
            for (int row = 0; row < 3; ++row) {
                SCOPED_TRACE(row);
                EXPECT_EQ(view->cellForRow(row)->statusTitle->text(), expected[row]);
            }
            // Row 1 is the denied one; selecting it brings its advice into the info label.
            view->selectRow(1);
            EXPECT_TRUE(view->infoLabel->toPlainText().contains(QStringLiteral("X11 (Xorg) session")));
        }
        // Ends this case's application before the next one starts with another environment.
        delegate.reset();
    }
}
