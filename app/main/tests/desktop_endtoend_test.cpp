// The application on a desktop: Xvfb at 1280 x 800 with a window manager (openbox) and, for Tintora
// Helper, a system tray (trayer), driven with real keys and clicks through the X server (XTest),
// with what shows read back from the X server (stacking, the active window, frames, the work area)
// and what persists read back from the files. ctest runs the binary in an Xvfb of its own
// (xvfb-run); on any other platform the cases are skipped.
#include "appdelegate.h"
#include "common/defaultskeys.h"
#include "common/exchangepaths.h"
#include "editorlaunch.h"
#include "editormenubar.h"
#include "editorwindowentry.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "instance/singleinstance.h"
#include "launchreset.h"
#include "nodeoutlineview.h"
#include "nstreenodeutility.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "settingsviewcontroller.h"
#include "storemainviewcontroller.h"
#include "storewindowcontroller.h"
#include "system/systemversion.h"
#include "testsupport/desktopsession.h"
#include "testsupport/engineinit.h"
#include "testsupport/testisolation.h"
#include "themeselectionviewcontroller.h"
#include "treeviewtab.h"
#include "vtnodedata.h"
#include "workspace/runningapps.h"
#include "xeditorinput.h"
#include "xinput.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kTintora = QStringLiteral(TINTORA_BUILT_BUNDLE_DIR "/Contents/MacOS/Tintora");
const QString kHelperProgram = QStringLiteral(TINTORA_HELPER_PROGRAM);
const QString kFrameKey = QStringLiteral("EditorWindowFrame");

const int kNewProcess = testsupport::addTestReset([] {
    launchtest::forgetEarlierLaunch();
    // Before macOS 13 the window asks for no permission: no permission window covers it.
    systeminfo::setSystemVersion(QStringLiteral("12.6"));
});

using namespace xeditorinput;

void clickAt(const xwindows::Rect &area)
{
    xinput::moveTo(area.x + area.width / 2, area.y + area.height / 2);
    settle();
    xinput::click(1);
    settle();
}

void press(std::initializer_list<const char *> keys)
{
    xinput::keys(keys);
    settle();
}

xwindows::Rect rectOf(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// The widget's area on the screen, as the X server places its window.
xwindows::Rect onScreen(const QWidget *widget)
{
    return rectOf(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

PlistDict storedFrame()
{
    const std::optional<PlistDict> file = plist::readDictionaryFile(UserDefaults::standard().filePath());
    return file ? file->value(kFrameKey).toDict() : PlistDict();
}

class Desktop : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xinput::open())
            GTEST_SKIP() << "needs an X server (xcb platform)";
        wm = std::make_unique<testsupport::WindowManager>();
        ASSERT_TRUE(wm->running()) << wm->problem().toStdString();
    }
    void TearDown() override
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        delegate.reset();
        for (const workspace::RunningApplication &helper : workspace::runningApplicationsWithBundleIdentifier(
                 QLatin1String(exchange::kHelperApplicationIdentifier)))
            workspace::forceTerminate(helper, 2000);
        wm.reset();
        xinput::close();
    }

    void launch()
    {
        entry = launchtest::launchToEditor(delegate, QStringLiteral("12.0.1"));
        ASSERT_NE(entry, nullptr);
        c = entry->controller();
        bar = entry->menuBar();
    }
    // Quits as the user does, then starts again as a new process would.
    void quitAndLaunchAgain()
    {
        press({"Control_L", "q"});
        ASSERT_TRUE(waitUntil([&] { return !entry->window()->isVisible(); }));
        delegate.reset();
        launchtest::forgetEarlierLaunch();
        launch();
    }
    xwindows::Window editorId() const { return xwindows::Window(entry->window()->winId()); }

    QMenu *menuOf(const char *selector) const
    {
        for (QObject *holder : bar->action(QString::fromLatin1(selector))->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(holder))
                return menu;
        }
        return nullptr;
    }
    // Chooses the item from its menu in the menu bar with the pointer.
    bool choose(const char *selector)
    {
        QMenu *menu = menuOf(selector);
        if (!menu)
            return false;
        QMenuBar *menuBar = bar->menuBar();
        pointAt(menuBar, menuBar->actionGeometry(menu->menuAction()).center());
        settle();
        xinput::click(1);
        if (!waitUntil([&] { return menu->isVisible(); }))
            return false;
        settle();
        pointAt(menu, menu->actionGeometry(bar->action(QString::fromLatin1(selector))).center());
        settle();
        xinput::click(1);
        const bool closed = waitUntil([&] { return !menu->isVisible(); });
        settle();
        return closed;
    }

    TreeViewTab *tree() const { return dynamic_cast<TreeViewTab *>(c->views().treeTab.get()); }
    void clickRow(NSTreeNode *node)
    {
        NodeOutlineView *outline = tree()->outlineView;
        const QModelIndex index = outline->indexAtRow(tree()->rowForItem(node));
        outline->scrollTo(index);
        settle();
        pointAt(outline->viewport(), outline->visualRect(index).center());
        settle();
        xinput::click(1);
        settle();
    }
    static QString valueOf(NSTreeNode *node) { return node->representedObject()->colorNameRef().toString(); }
    static QString keyPathOf(NSTreeNode *node) { return node->representedObject()->keyPaths()->first(); }
    // The value the open theme's file holds at the key path.
    QString fileValue(const QString &keyPath) const
    {
        const std::optional<PlistDict> theme = NSTreeNodeUtility::readDictionaryFromFile(c->themeFilePath());
        if (!theme)
            return QStringLiteral("(unreadable)");
        PlistDict collection;
        NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(collection, *theme, nullptr);
        return collection.value(keyPath).toString();
    }
    // Three shown colour leaves, the first with a colour the other two do not have.
    std::vector<NSTreeNode *> threeColourLeaves() const
    {
        std::vector<NSTreeNode *> leaves;
        for (int row = 0; row < tree()->numberOfRows() && leaves.size() < 3; ++row) {
            NSTreeNode *node = tree()->itemAtRow(row);
            const std::shared_ptr<VTNodeData> data = node ? node->representedObject() : nullptr;
            if (!node->isLeaf() || !data || data->isContainer() || !data->keyPaths() ||
                !data->colorNameRef().toString().startsWith(QLatin1String("sRGBColor:{")))
                continue;
            if (leaves.empty() || valueOf(node) != valueOf(leaves.front()))
                leaves.push_back(node);
        }
        return leaves;
    }
    // Copies the colour of `from` onto `to` with the rows clicked and the keys typed.
    void copyColour(NSTreeNode *from, NSTreeNode *to)
    {
        clickRow(from);
        press({"Control_L", "c"});
        clickRow(to);
        press({"Control_L", "v"});
    }

    std::unique_ptr<testsupport::WindowManager> wm;
    std::unique_ptr<AppDelegate> delegate;
    EditorWindowEntry *entry = nullptr;
    PreviewViewController *c = nullptr;
    EditorMenuBar *bar = nullptr;
};

// What a start of another program showed meanwhile: its managed windows, looked at until it ends.
struct SecondStart
{
    QProcess process;
    std::vector<xwindows::Window> windows;

    bool runToEnd(int bound)
    {
        process.setProgram(kTintora);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        const qint64 pid = process.processId();
        const bool ended = waitUntil(
            [&] {
                for (const xwindows::Window window : xwindows::managedWindowsOf(pid_t(pid)))
                    windows.push_back(window);
                return process.state() == QProcess::NotRunning;
            },
            bound);
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        return ended;
    }
};

} // namespace

TEST_F(Desktop, aSecondStart_bringsTheRunningEditorToTheFront_andNoEditIsLost)
{
    // This process is the running application, the one instance of the user, as main() makes it.
    SingleInstance instance(standardpaths::runtime(), QLatin1String(AppDelegate::kInstanceName));
    ASSERT_TRUE(instance.becomePrimary());
    launch();
    QObject::connect(&instance, &SingleInstance::argumentsReceived, delegate.get(), &AppDelegate::reopen);

    clickOn(c->btnTreeDisplayTool);
    ASSERT_TRUE(choose("ExpandAllNodes:"));
    const std::vector<NSTreeNode *> leaves = threeColourLeaves();
    ASSERT_EQ(leaves.size(), 3u);
    const QString colour = valueOf(leaves[0]);
    copyColour(leaves[0], leaves[1]);
    ASSERT_EQ(fileValue(keyPathOf(leaves[1])), colour) << "the first edit is saved";

    // Another application's window over the whole screen has the keyboard.
    QProcess other;
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("1280x780+0+0"),
                                             QStringLiteral("another application")});
    ASSERT_TRUE(other.waitForStarted(10000));
    xwindows::Window otherId = 0;
    // xmessage names no process on its window; it is known by its name.
    ASSERT_TRUE(waitUntil([&] {
        for (const xwindows::Window window : xwindows::stacking()) {
            if (xwindows::name(window) == "xmessage")
                otherId = window;
        }
        return otherId != 0;
    }));
    // Chosen in the task bar: the window manager keeps a new window of a background program behind.
    xwindows::activate(otherId);
    ASSERT_TRUE(waitUntil([&] { return xwindows::activeWindow() == otherId; }));
    ASSERT_TRUE(xwindows::isAbove(otherId, editorId()));

    // Started again, as a user does from a menu or a terminal: it hands over and ends at once.
    SecondStart second;
    ASSERT_TRUE(second.runToEnd(60000)) << "the second start keeps running";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.windows.empty()) << "the second start showed a window of its own";
    EXPECT_TRUE(waitUntil([&] { return xwindows::activeWindow() == editorId(); }))
        << "the running editor has the keyboard";
    EXPECT_TRUE(xwindows::isAbove(editorId(), otherId)) << "and is above the other application";

    // The second edit lands in the same theme beside the first.
    copyColour(leaves[0], leaves[2]);
    EXPECT_EQ(fileValue(keyPathOf(leaves[1])), colour);
    EXPECT_EQ(fileValue(keyPathOf(leaves[2])), colour);
    press({"Control_L", "q"});
    ASSERT_TRUE(waitUntil([&] { return !entry->window()->isVisible(); }));
    EXPECT_EQ(fileValue(keyPathOf(leaves[1])), colour) << "quitting keeps both edits";
    EXPECT_EQ(fileValue(keyPathOf(leaves[2])), colour);
    other.kill();
    other.waitForFinished(5000);
}

TEST_F(Desktop, helpersFirstQuestion_comesAboveTheEditor_andTheStatusMenuStillOpens)
{
    const testsupport::TrayHost tray;
    ASSERT_TRUE(tray.running()) << tray.problem().toStdString();
    launch();
    // The start ran the helper with its question already answered; it runs again with the question
    // still to ask, as on a first run, now that the editor is in front.
    for (const workspace::RunningApplication &helper : workspace::runningApplicationsWithBundleIdentifier(
             QLatin1String(exchange::kHelperApplicationIdentifier)))
        ASSERT_TRUE(workspace::forceTerminate(helper, 5000));
    UserDefaults helperDefaults{QLatin1String(exchange::kHelperApplicationIdentifier)};
    ASSERT_TRUE(helperDefaults.remove(QLatin1String(defaultskeys::kHelperDidOfferDefaultHandler)));
    ASSERT_TRUE(waitUntil([&] { return xwindows::activeWindow() == editorId(); }));

    QProcess helper;
    helper.setProgram(kHelperProgram);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start();
    ASSERT_TRUE(helper.waitForStarted(10000));
    const pid_t pid = pid_t(helper.processId());
    xwindows::Window question = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<xwindows::Window> windows = xwindows::managedWindowsOf(pid);
            question = windows.empty() ? 0 : windows.back();
            return question != 0;
        },
        30000));
    EXPECT_TRUE(waitUntil([&] { return xwindows::activeWindow() == question; }))
        << "the question has the keyboard";
    EXPECT_TRUE(xwindows::isAbove(question, editorId())) << "and shows above the editor";
    const std::optional<xwindows::Rect> shown = xwindows::frameGeometry(question);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(xwindows::workArea()->contains(*shown));

    // While it waits, a click on the helper's icon in the tray opens its status menu.
    xwindows::Window icon = 0;
    ASSERT_TRUE(waitUntil([&] { return (icon = xwindows::embeddedWindowOf(pid)) != 0; }));
    clickAt(*xwindows::geometry(icon));
    // A menu is a window the window manager leaves alone (override-redirect).
    const auto menuShows = [&] {
        for (const xwindows::Window window : xwindows::viewableWindowsOf(pid)) {
            if (window != icon && xwindows::overrideRedirect(window))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(menuShows)) << "the status menu opens while the question waits";
    press({"Escape"});
    EXPECT_TRUE(waitUntil([&] { return !menuShows(); }));

    // The question answered from the keyboard with its first button, "Use Tintora".
    ASSERT_TRUE(waitUntil([&] { return xwindows::activeWindow() == question; }));
    press({"Return"});
    ASSERT_TRUE(waitUntil([&] { return xwindows::managedWindowsOf(pid).empty(); }));
    const std::optional<PlistDict> flags = plist::readDictionaryFile(helperDefaults.filePath());
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->value(QLatin1String(defaultskeys::kHelperDidOfferDefaultHandler)).toBool());
    QFile handlers(standardpaths::preferences() + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(handlers.open(QIODevice::ReadOnly));
    EXPECT_TRUE(handlers.readAll().contains(QByteArray(exchange::kHelperApplicationIdentifier) + ".desktop"));
    helper.terminate();
    helper.waitForFinished(5000);
}

TEST_F(Desktop, editorSettingsAndUpdateDialog_fitTheScreenFrameIncluded)
{
    launch();
    const std::optional<xwindows::Rect> work = xwindows::workArea();
    ASSERT_TRUE(work);
    const std::optional<xwindows::Rect> frame = xwindows::frameGeometry(editorId());
    const std::optional<xwindows::Rect> client = xwindows::geometry(editorId());
    ASSERT_TRUE(frame && client);
    EXPECT_GT(frame->height, client->height) << "the window manager draws a title bar";
    EXPECT_TRUE(work->contains(*frame)) << "the editor with its frame lies on the screen";

    press({"Control_L", "comma"});
    QWidget *container = c->childViewContainerView;
    ASSERT_TRUE(waitUntil([&] { return !container->isHidden(); }));
    auto *settings = container->findChild<SettingsViewController *>();
    ASSERT_NE(settings, nullptr);
    for (const QPushButton *button : {settings->saveButton(), settings->cancelButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(client->contains(onScreen(button))) << "inside the editor's area";
        EXPECT_TRUE(onScreen(container).contains(onScreen(button))) << "inside the panel's area";
    }
    clickOn(settings->crossButton());
    ASSERT_TRUE(waitUntil([&] { return container->isHidden(); }));

    ASSERT_TRUE(choose("showRestoreThemeDialog:"));
    ASSERT_TRUE(waitUntil([&] { return !container->isHidden(); }));
    auto *update = container->findChild<ThemeSelectionViewController *>();
    ASSERT_NE(update, nullptr);
    for (const QPushButton *button : {update->updateBundleButton, update->closeButton}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(client->contains(onScreen(button)));
        EXPECT_TRUE(onScreen(container).contains(onScreen(button)));
    }
}

TEST_F(Desktop, storeWindow_fitsWithAllItsTabsAndItsWholeErrorText)
{
    // A store that cannot be reached: its error shows in the status text.
    ASSERT_TRUE(UserDefaults::standard().setObject(QStringLiteral("StoreAPIBaseURL"),
                                                   PlistValue(QStringLiteral("https://store.invalid/api"))));
    launch();
    StoreWindowController::openStore();
    QWidget *window = StoreWindowController::shared().window();
    StoreMainViewController *store = StoreWindowController::shared().mainViewController();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitUntil([&] { return !store->statusLabel()->text().isEmpty(); }, 60000));
    settle();

    const std::optional<xwindows::Rect> frame = xwindows::frameGeometry(xwindows::Window(window->winId()));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(xwindows::workArea()->contains(*frame));

    QTabBar *tabs = store->tabControl();
    ASSERT_EQ(tabs->count(), 3);
    for (int tab = 0; tab < tabs->count(); ++tab)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(tab))) << tabs->tabText(tab).toStdString();
    for (const QToolButton *arrow : tabs->findChildren<QToolButton *>())
        EXPECT_FALSE(arrow->isVisible()) << "no scroll arrows";

    QLabel *status = store->statusLabel();
    const QString text = status->text();
    EXPECT_TRUE(text.contains(QLatin1String("could not be found"))) << text.toStdString();
    const QRect room = status->contentsRect();
    const int needed =
        status->wordWrap() ? status->heightForWidth(room.width()) : status->fontMetrics().height();
    EXPECT_LE(needed, room.height()) << "every line of it shows";
    if (!status->wordWrap()) {
        EXPECT_LE(status->fontMetrics().horizontalAdvance(text), room.width()) << "all of its width shows";
    }
    EXPECT_TRUE(xwindows::geometry(xwindows::Window(window->winId()))->contains(onScreen(status)));
    window->close();
}

TEST_F(Desktop, editor_keepsItsSizeAndMaximisedStateBetweenRuns)
{
    launch();
    settle();
    const std::optional<xwindows::Rect> first = xwindows::frameGeometry(editorId());
    ASSERT_TRUE(first);
    const std::optional<xwindows::Rect> firstClient = xwindows::geometry(editorId());
    ASSERT_TRUE(firstClient);

    // Made smaller by its frame's corner, as a user drags it.
    xinput::moveTo(first->right() - 2, first->bottom() - 2);
    settle();
    xinput::press(1);
    for (int step = 1; step <= 10; ++step) {
        xinput::moveTo(first->right() - 2 - 20 * step, first->bottom() - 2 - 15 * step);
        serve(30);
    }
    xinput::release(1);
    settle();
    const std::optional<xwindows::Rect> dragged = xwindows::geometry(editorId());
    ASSERT_TRUE(dragged);
    // Narrower than its content allows it does not get; lower it does.
    ASSERT_LT(dragged->height, firstClient->height - 100) << "the drag resized the window";

    quitAndLaunchAgain();
    PlistDict kept = storedFrame();
    EXPECT_EQ(kept.value(QStringLiteral("width")).toInteger(), dragged->width);
    EXPECT_EQ(kept.value(QStringLiteral("height")).toInteger(), dragged->height);
    EXPECT_FALSE(kept.value(QStringLiteral("maximized")).toBool(true));
    const std::optional<xwindows::Rect> again = xwindows::geometry(editorId());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width, dragged->width);
    EXPECT_EQ(again->height, dragged->height);

    // Maximised with a double click on its title bar.
    const std::optional<xwindows::Rect> titled = xwindows::frameGeometry(editorId());
    xinput::moveTo(titled->x + titled->width / 2, titled->y + (again->y - titled->y) / 2);
    settle();
    xinput::click(1, 2);
    const auto maximised = [&] {
        const std::vector<std::string> state = xwindows::state(editorId());
        return std::count(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT") == 1 &&
               std::count(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_HORZ") == 1;
    };
    ASSERT_TRUE(waitUntil(maximised));
    settle();

    quitAndLaunchAgain();
    kept = storedFrame();
    EXPECT_TRUE(kept.value(QStringLiteral("maximized")).toBool());
    EXPECT_EQ(kept.value(QStringLiteral("width")).toInteger(), dragged->width) << "the size to restore to";
    EXPECT_EQ(kept.value(QStringLiteral("height")).toInteger(), dragged->height);
    EXPECT_TRUE(waitUntil(maximised)) << "the editor opens maximised again";
    EXPECT_TRUE(xwindows::workArea()->contains(*xwindows::frameGeometry(editorId())));
}
