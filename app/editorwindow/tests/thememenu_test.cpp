/*
 * Builds the real theme menu against a controller and files written to disk, then checks item
 * titles, the name lists left on the controller, check marks, icons and what triggering an item
 * does. Tests that look at items create their files before building, because the folders are read
 * only during a build. Sorting is tested alone, preview data is asked of the menu object without a
 * build, and the hover test uses recording doubles to see the popover calls.
 */
#include "foundation/bundle.h"
#include "newthemeuiviewcontroller.h"
#include "previewmodel.h"
#include "testsupport/windowfixture.h"
#include "thememenu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

using namespace windowtest;

namespace {

// A null menu gives an empty list, so a missing submenu fails the comparison instead of crashing.
// submenu() and item() need a real menu.
QStringList titles(const QMenu *menu)
{
    QStringList out;
    if (!menu)
        return out;
    for (const QAction *a : menu->actions())
        out.append(a->text());
    return out;
}

// Null means either that no action has this exact title or that the action found has no menu.
QMenu *submenu(const QMenu *menu, const QString &title)
{
    for (const QAction *a : menu->actions()) {
        if (a->text() == title)
            return a->menu();
    }
    return nullptr;
}

QAction *item(const QMenu *menu, const QString &title)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == title)
            return a;
    }
    return nullptr;
}

QString storeFolder()
{
    return Utility::sharedInstance().getStoreThemeFolderPath();
}

// Parent folders are made first because QFile::open() does not create them. The file is left
// empty, which is enough for the menu since it goes by file name. A failed ASSERT leaves only this
// helper, not the calling test.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A controller whose theme menu slot is the real menu, with the other views empty.
class ThemeMenuTest : public ::testing::Test
{
protected:
    std::unique_ptr<PreviewViewController> c;
    ThemeMenu *menu = nullptr;
    void SetUp() override
    {
        QDir().mkpath(themeFolder());
        EditorViews views;
        views.themeMenu = std::make_unique<ThemeMenu>();
        // Taken before the views are moved away; moving the unique_ptr does not change the
        // address, so this borrowed pointer stays usable while the controller holds the menu.
        menu = static_cast<ThemeMenu *>(views.themeMenu.get());
        c = std::make_unique<PreviewViewController>(std::move(views));
        c->setPermissionQuestions(permissions(true, true, true, true));
    }
    QMenu *build()
    {
        // A build returns nothing and leaves the new top menu on the controller. A second call
        // schedules the earlier menu for deletion, so pointers from before it must not be kept.
        menu->buildThemeMenu(*c);
        return c->themeMenu;
    }
};

} // namespace

TEST(ThemeNames, sortByLowerCasedForm_stably)
{
    QStringList names{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha2"),
                      QStringLiteral("B"), QStringLiteral("b")};
    // The keys compared are beta, alpha, alpha2, b, b. "B" and "b" tie and keep their input order.
    sortNamesCaseInsensitively(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha2"), QStringLiteral("B"),
                                  QStringLiteral("b"), QStringLiteral("beta")}));
}

TEST_F(ThemeMenuTest, listsThemeFilesOfAnyCase_inOrder_underItsSections)
{
    // "b.QORVT" must be accepted despite its case and "c.txt" rejected.
    for (const char *file : {"A.qorvt", "b.QORVT", "c.txt", "beta.qorvt", "alpha2.qorvt", ".hidden.qorvt"})
        touch(themeFolder() + QLatin1Char('/') + QLatin1String(file));
    touch(themeFolder() + QStringLiteral("/Ember.qorvt"));
    touch(storeFolder() + QStringLiteral("/Bought.qorvt"));
    // Ocean has no file, like Gone among the favorites, so neither may appear. Ember is in both
    // lists and therefore shows in two submenus.
    c->bundleThemeNames = {QStringLiteral("Ember"), QStringLiteral("Ocean")};
    c->favoriteThemeNames = {QStringLiteral("beta"), QStringLiteral("Ember"), QStringLiteral("Gone")};
    QMenu *m = build();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(titles(m),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Favorites"), QStringLiteral("Bundle"),
                           QStringLiteral("User"), QStringLiteral("Store"), QStringLiteral(" New")}));
    EXPECT_EQ(m->font().pointSize(), 16);
    EXPECT_EQ(titles(submenu(m, QStringLiteral("Favorites"))),
              (QStringList{QStringLiteral("beta"), QStringLiteral("Ember")})); // sorted, only files
    EXPECT_EQ(titles(submenu(m, QStringLiteral("Bundle"))), QStringList{QStringLiteral("Ember")});
    // Ember is left out here because it is a bundle name, while beta stays although it is also a
    // favorite. The dot of ".hidden" sorts before the letters.
    EXPECT_EQ(titles(submenu(m, QStringLiteral("User"))),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("A"), QStringLiteral("alpha2"),
                           QStringLiteral("b"), QStringLiteral("beta")}));
    EXPECT_EQ(titles(submenu(m, QStringLiteral("Store"))), QStringList{QStringLiteral("Bought")});
    EXPECT_EQ(c->storeThemeMenu.data(), submenu(m, QStringLiteral("Store")));
    // Default comes first, then each name found in the theme folder, bundle names included. Store
    // names are kept apart in their own list.
    EXPECT_EQ(c->allThemeNames,
              (QStringList{QStringLiteral("Default"), QStringLiteral(".hidden"), QStringLiteral("A"),
                           QStringLiteral("alpha2"), QStringLiteral("b"), QStringLiteral("beta"),
                           QStringLiteral("Ember")}));
    EXPECT_EQ(c->allStoreThemeNames, QStringList{QStringLiteral("Bought")});
    EXPECT_EQ(item(m, QStringLiteral(" New"))->property("imageName").toString(),
              QStringLiteral("menuCreateTheme"));
}

TEST_F(ThemeMenuTest, unreadableThemeFolder_givesDefaultOnly)
{
    const QString folder = themeFolder();
    QDir(folder).removeRecursively();
    // A link to nowhere where the folder should be (the tests may run with every permission).
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("-nowhere"), folder));
    // The dangling link makes the folder count as missing, so the build stops after the Default
    // item and adds neither submenus nor " New".
    QMenu *m = build();
    EXPECT_EQ(titles(m), QStringList{QStringLiteral("Default")});
    EXPECT_EQ(c->allThemeNames, QStringList{QStringLiteral("Default")});
    // Without this the link would stand where the next SetUp() creates the folder.
    QFile::remove(folder);
}

TEST_F(ThemeMenuTest, checkMarkAndAppliedIcon_byKindOfTheme)
{
    // Same exists in both folders, so only the store flag can tell which one is open.
    touch(themeFolder() + QStringLiteral("/Same.qorvt"));
    touch(themeFolder() + QStringLiteral("/Other.qorvt"));
    touch(storeFolder() + QStringLiteral("/Same.qorvt"));
    setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue("Same"));
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store);
        c->setStoreThemeSelected(store);
        c->selectTheme(QStringLiteral("Same"));
        // Check marks are set while items are created, so each selection needs a fresh build.
        QMenu *m = build();
        QAction *user = item(submenu(m, QStringLiteral("User")), QStringLiteral("Same"));
        QAction *bought = item(submenu(m, QStringLiteral("Store")), QStringLiteral("Same"));
        ASSERT_TRUE(user && bought);
        EXPECT_EQ(user->isChecked(), !store);
        EXPECT_EQ(bought->isChecked(), store);
        EXPECT_FALSE(item(submenu(m, QStringLiteral("User")), QStringLiteral("Other"))->isChecked());
        // The applied theme's icon, whichever theme is open; never on store items.
        EXPECT_EQ(user->property("imageName").toString(), QStringLiteral("SelectedThemeIcon"));
        EXPECT_TRUE(bought->property("imageName").toString().isEmpty());
        EXPECT_TRUE(item(submenu(m, QStringLiteral("User")), QStringLiteral("Other"))->icon().isNull());
    }
}

TEST_F(ThemeMenuTest, itemsOpenTheirTheme_andNewOpensThePrompt)
{
    touch(themeFolder() + QStringLiteral("/Same.qorvt"));
    touch(storeFolder() + QStringLiteral("/Same.qorvt"));
    QMenu *m = build();
    item(submenu(m, QStringLiteral("Store")), QStringLiteral("Same"))->trigger();
    EXPECT_TRUE(c->isStoreThemeSelected());
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Same"));
    item(submenu(m, QStringLiteral("User")), QStringLiteral("Same"))->trigger();
    EXPECT_FALSE(c->isStoreThemeSelected());
    item(m, QStringLiteral(" New"))->trigger();
    EXPECT_NE(c->newThemeUIViewController.data(), nullptr);
}

TEST_F(ThemeMenuTest, previewData_ofDefaultFromTheResource_andNothingForAnUnreadableFile)
{
    const PlistDict data = menu->themePreviewData(QStringLiteral("Default"), false);
    ASSERT_FALSE(data.isEmpty());
    // The CSS values of the default tree as the open Default theme gives them.
    c->selectTheme(QStringLiteral("Default"));
    const CssVariables open = c->previewModel()->cssVariableValues();
    const PlistDict colors = data.value(QStringLiteral("paletteColors")).toDict();
    // Equal sizes together with the loop over every open key show that neither side has an extra
    // entry.
    EXPECT_EQ(colors.size(), open.size());
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        EXPECT_EQ(colors.value(it.key()).toString(), it.value()) << it.key().toStdString();
    for (const char *key : {"svgKeyPaths", "svgKeyPathsValue", "svgColorMapping"})
        EXPECT_TRUE(data.value(QLatin1String(key)).isArray()) << key;

    // A file that is no theme and a file that does not exist must both end in an empty dictionary.
    modeltest::writeBytes(themeFolder() + QStringLiteral("/Broken.qorvt"), QByteArray("not a theme"));
    EXPECT_TRUE(menu->themePreviewData(QStringLiteral("Broken"), false).isEmpty());
    EXPECT_TRUE(menu->themePreviewData(QStringLiteral("Missing"), true).isEmpty());
}

TEST(ThemeMenuHover, hoverAndCloseOfTheMenuAndItsSubmenusReachTheWindow)
{
    QDir().mkpath(themeFolder());
    touch(themeFolder() + QStringLiteral("/Mine.qorvt"));
    Doubles doubles;
    EditorViews views = doubles.views();
    views.themeMenu = std::make_unique<ThemeMenu>();
    PreviewViewController c(std::move(views));
    c.setPermissionQuestions(permissions(true, true, true, true));
    c.views().themeMenu->buildThemeMenu(c);
    QMenu *user = submenu(c.themeMenu, QStringLiteral("User"));
    ASSERT_NE(user, nullptr);
    // Drops whatever construction and building logged, so only the hover is compared.
    doubles.log.clear();
    Q_EMIT user->hovered(item(user, QStringLiteral("Mine")));
    EXPECT_EQ(doubles.log, Log{"popover.show "});
    doubles.log.clear();
    // " New" has no preview, so hovering it closes the popover. Hiding the submenu closes it
    // again, because each submenu has its own connection; hence two entries.
    Q_EMIT c.themeMenu->hovered(item(c.themeMenu, QStringLiteral(" New")));
    Q_EMIT user->aboutToHide();
    EXPECT_EQ(doubles.log, (Log{"popover.close", "popover.close"}));
}
