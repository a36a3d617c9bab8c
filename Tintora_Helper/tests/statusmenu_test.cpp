/*
 * Checks the tray item with its menu and icon, and the way opened documents reach a running host.
 * The theme row combines two property-list files, the theme state and the application's
 * preferences, which the tests write or remove case by case. Menu refreshes are caught by a
 * controller subclass that notes the calls instead of carrying them out. Documents pass through
 * the application delegate to the fake workspace, but only once launching has finished.
 */
#include "appdelegate.h"
#include "helperfixture.h"
#include "themestate.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>

using namespace helpertest;

namespace {

void writeThemeState(const PlistDict &state)
{
    QDir().mkpath(QFileInfo(ThemeState::url()).absolutePath()); // fixed at its first use
    // A failed assertion returns from this helper only: the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(plist::writeFile(ThemeState::url(), state));
}

// Records the refreshes a menu opening asks for.
class RecordingController final : public StatusBarController
{
public:
    using StatusBarController::StatusBarController;
    // Kept in the order of the calls, so a comparison checks the order as well as the set. The
    // base constructor cannot reach the overrides below, so the list holds only calls made after
    // construction.
    QStringList calls;
    void rebuildRecentSubmenu() override { calls << QStringLiteral("recent"); }
    void populateGridSubmenu() override { calls << QStringLiteral("grid"); }
    void updateOpenAtLoginMenuItemState() override { calls << QStringLiteral("login"); }
    void updateThemeRow() override { calls << QStringLiteral("theme"); }
};

} // namespace

TEST_F(HelperFixture, themeRow_showsTheSourceThatApplies)
{
    struct Case
    {
        const char *name;
        // No value means that the file does not exist, which is a different case from a file
        // without the key.
        std::optional<PlistDict> state;
        std::optional<PlistDict> preferences;
        QString expected;
    };
    const PlistDict ocean{{QStringLiteral("kLastSelectedTheme"), QStringLiteral("Ocean")}};
    // A non-empty text in appliedTheme wins, then a text in kLastSelectedTheme, then Default. The
    // two differ when empty: an empty applied theme falls through to Ocean, while an empty
    // selected theme is shown as it is and leaves the bare "Theme: ".
    const Case cases[] = {
        {"applied theme named", PlistDict{{QStringLiteral("appliedTheme"), QStringLiteral("Neon")}}, ocean,
         QStringLiteral("Theme: Neon")},
        {"applied theme empty", PlistDict{{QStringLiteral("appliedTheme"), QString()}}, ocean,
         QStringLiteral("Theme: Ocean")},
        {"applied theme not text", PlistDict{{QStringLiteral("appliedTheme"), qint64(3)}}, ocean,
         QStringLiteral("Theme: Ocean")},
        {"no state file", std::nullopt, ocean, QStringLiteral("Theme: Ocean")},
        {"neither file", std::nullopt, std::nullopt, QStringLiteral("Theme: Default")},
        {"selected theme empty", std::nullopt, PlistDict{{QStringLiteral("kLastSelectedTheme"), QString()}},
         QStringLiteral("Theme: ")},
        {"selected theme not text", std::nullopt, PlistDict{{QStringLiteral("kLastSelectedTheme"), true}},
         QStringLiteral("Theme: Default")},
        {"selected theme missing", std::nullopt,
         PlistDict{{QStringLiteral("LogicProPath"), QStringLiteral("/x")}}, QStringLiteral("Theme: Default")},
    };
    makeController();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go first, so that a case without one does not read what the case before has
        // written.
        QFile::remove(ThemeState::url());
        QFile::remove(exchange::applicationPreferencesFile());
        if (c.state)
            writeThemeState(*c.state);
        if (c.preferences)
            writePreferences(*c.preferences);
        controller->updateThemeRow();
        EXPECT_EQ(controller->themeRowItem()->text(), c.expected);
    }
}

TEST_F(HelperFixture, themeState_isDefaultThemeApplied_onlyForATrueBoolean)
{
    struct Case
    {
        const char *name;
        std::optional<PlistDict> state;
        bool expected;
    };
    // The number 1 would pass a plain conversion to bool, so the stored type counts as well as the
    // value. A missing key or file means that the default theme is not applied.
    const Case cases[] = {
        {"true", PlistDict{{QStringLiteral("isDefaultTheme"), true}}, true},
        {"false", PlistDict{{QStringLiteral("isDefaultTheme"), false}}, false},
        {"a number", PlistDict{{QStringLiteral("isDefaultTheme"), qint64(1)}}, false},
        {"missing", PlistDict{}, false},
        {"no file", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ThemeState::url());
        if (c.state)
            writeThemeState(*c.state);
        EXPECT_EQ(ThemeState::isDefaultThemeApplied(), c.expected);
    }
}

TEST_F(HelperFixture, statusMenu_holdsTheItemsInOrder)
{
    // Written before the controller is made, because nothing later in this test refreshes the
    // theme row.
    writeThemeState({{QStringLiteral("appliedTheme"), QStringLiteral("Neon")}});
    makeController();
    QStringList titles;
    // Separators are listed as dashes so that their places are compared too.
    for (QAction *action : controller->statusMenu()->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles,
              (QStringList{"Theme: Neon", "-", "Launch Logic Pro", "Open Recent",
                           QStringLiteral("Grant Access to Recent Projects\u2026"),
                           "Make Tintora default for .logicx", "Open at Login", "-", "Region Grid Lines", "-",
                           QStringLiteral("Settings\u2026"), "-", "Quit Tintora Helper"}));
    // The indexes below count the separators: 3 is Open Recent, 8 Region Grid Lines, 10 Settings
    // and 12 Quit.
    const QList<QAction *> actions = controller->statusMenu()->actions();
    EXPECT_FALSE(actions[0]->isEnabled()); // the theme row is a label
    EXPECT_EQ(actions[3]->menu(), controller->recentSubmenu());
    EXPECT_EQ(actions[8]->menu(), controller->gridSubmenu());
    EXPECT_EQ(actions[10]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions[12]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(controller->launchMenuItem(), actions[2]);
}

TEST_F(HelperFixture, menuWillOpen_refreshesOnlyWhatBelongsToThatMenu)
{
    RecordingController recording(workspace, clock, helperDefaults);
    struct Case
    {
        const char *name;
        QMenu *menu;
        QStringList expected;
    };
    // Opening the status menu leaves both submenus alone; each is filled when it opens itself.
    const Case cases[] = {
        {"Open Recent", recording.recentSubmenu(), {"recent"}},
        {"grid", recording.gridSubmenu(), {"grid"}},
        {"status menu", recording.statusMenu(), {"login", "theme"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recording.calls.clear();
        // The menus' own opening signal, as the tray would send it.
        emit c.menu->aboutToShow();
        EXPECT_EQ(recording.calls, c.expected);
    }
}

TEST_F(HelperFixture, toggleStatusItemVisibility_twiceKeepsTheSameItemAndMenu)
{
    makeController();
    // Both addresses are taken before the toggles, so the comparison at the end shows that hiding
    // does not destroy and rebuild the objects.
    QMenu *menu = controller->statusMenu();
    QSystemTrayIcon *item = controller->statusItem();
    controller->toggleStatusItemVisibility();
    EXPECT_FALSE(controller->statusItemVisible());
    controller->toggleStatusItemVisibility();
    EXPECT_TRUE(controller->statusItemVisible());
    EXPECT_EQ(controller->statusMenu(), menu);
    EXPECT_EQ(controller->statusItem(), item);
}

TEST_F(HelperFixture, openURLs_handsOnlyProjectsInOrder)
{
    // A host is already running under pid 4242, so projects can be handed to it directly.
    workspace.hosts = {hostProcess(4242, makeHost("Apps", "12.0.1"))};
    AppDelegate delegate(workspace, clock, helperDefaults);
    const QUrl lower = QUrl::fromLocalFile(home() + "/Song.logicx");
    const QUrl upper = QUrl::fromLocalFile(home() + "/LOUD.LOGICX");
    const QUrl text = QUrl::fromLocalFile(home() + "/notes.txt");

    delegate.openURLs({lower, upper, text}); // before launching has finished: dropped
    EXPECT_TRUE(workspace.opened.empty());

    delegate.applicationDidFinishLaunching();
    // Without a project in the list the host is not even brought to the front.
    delegate.openURLs({text});
    EXPECT_TRUE(workspace.opened.empty());
    EXPECT_TRUE(workspace.activated.empty());

    delegate.openURLs({lower, upper, text});
    // One entry shows that both projects went in a single hand-over and that the list dropped
    // earlier was not delivered late. The capital extension counts as a project; the text file is
    // left out.
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0].first, 4242);
    EXPECT_EQ(workspace.opened[0].second, (QStringList{lower.toLocalFile(), upper.toLocalFile()}));
}

TEST(AppDelegate, urlFromArgument_takesPathsAndFileURLs)
{
    // A plain path is taken as it stands, while a file URL is decoded: %20 becomes a space, so
    // both spellings give the same URL. A relative path is completed from the current folder.
    EXPECT_EQ(AppDelegate::urlFromArgument("/tmp/A B.logicx"), QUrl::fromLocalFile("/tmp/A B.logicx"));
    EXPECT_EQ(AppDelegate::urlFromArgument("file:///tmp/A%20B.logicx"),
              QUrl::fromLocalFile("/tmp/A B.logicx"));
    EXPECT_EQ(AppDelegate::urlFromArgument("rel.logicx"),
              QUrl::fromLocalFile(QDir::current().absoluteFilePath("rel.logicx")));
}

TEST_F(HelperFixture, statusIcon_drawsFromTheHelpersResources_andAClickOpensTheMenu)
{
    // A null or blank icon is the empty square a tray shows for an item without an image.
    const QIcon icon = StatusBarController::statusIcon();
    ASSERT_FALSE(icon.isNull());
    // Converted to a format with an alpha channel, so that qAlpha can tell drawn pixels from empty
    // ones.
    const QImage image = icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    // More than a tenth of the pixels must be at least partly opaque. At 22 by 22 that is 484 / 10
    // = 48, so 49 pixels are enough. The limit uses the image's own size, which need not be the
    // size asked for.
    EXPECT_GT(drawn, image.width() * image.height() / 10);

    makeController();
    ASSERT_TRUE(controller->statusMenu());
    EXPECT_FALSE(controller->statusMenu()->isVisible());
    controller->statusItemClicked(QPoint(40, 10));
    EXPECT_TRUE(controller->statusMenu()->isVisible());
    // Closed again so that no open popup is left behind for the next test.
    controller->statusMenu()->hide();
}
