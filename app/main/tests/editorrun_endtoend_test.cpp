// A scripted run of the application's editor window on the demonstration set-up: the theme file
// actions one after another, with the theme folder, the backup folder and the defaults checked
// after each, and a picture of the open theme menu for a person to look at (written to
// $TINTORA_SCREENSHOT_DIR when set). Run it under Xvfb by hand to see the real window:
//     xvfb-run -a env QT_QPA_PLATFORM=xcb TINTORA_SCREENSHOT_DIR=... launch_test --gtest_filter='EditorRun*'
#include "appdelegate.h"
#include "editorwindowentry.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "newthemeuiviewcontroller.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "testsupport/hostfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/sendinput.h"
#include "testsupport/webtesthelpers.h"
#include "utility.h"
#include "widgets/currentevent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace {

bool serveUntil(const std::function<bool()> &condition)
{
    // The cap only keeps a broken launch from hanging the run; no result depends on it.
    return webtest::waitUntil(condition, 120000);
}

// Names only, as a set, because the order of a folder listing does not matter here. A missing
// folder gives an empty set.
QSet<QString> filesIn(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return QSet<QString>(names.cbegin(), names.cend());
}

// Read from the stored defaults and kept as a list, so the order of the favourites is part of the
// comparison. The names carry no file extension, unlike those in the folders.
QStringList favourites()
{
    QStringList names;
    for (const PlistValue &v : UserDefaults::standard().array(QStringLiteral("FavoriteThemesV3")))
        names << v.toString();
    return names;
}

// What the run checks after each step.
struct Snapshot
{
    QSet<QString> themes;
    QSet<QString> backups;
    QString lastSelected;
    QStringList favourites;

    // Reads the folders and the defaults rather than the controller, so a step passes only if its
    // result was really stored.
    static Snapshot take()
    {
        const Utility &u = Utility::sharedInstance();
        // The values must stand in the order of the fields above. The leading :: is needed because
        // the member favourites hides the function of the same name.
        return {filesIn(u.getThemeFolderPath()), filesIn(u.getCustomThemeBackupFolderPath()),
                UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")), ::favourites()};
    }
};

// Turns a theme's name into its file name: "Run New" becomes "Run New.qorvt".
QString file(const char *name)
{
    return QString::fromUtf8(name) + QStringLiteral(".qorvt");
}

// Fixture that sends its input straight to the widgets instead of through the window system, so it
// is not tied to one platform. SetUp brings the application up to its visible window, and click()
// and answer() then play the user. window and c are borrowed from delegate, which is destroyed
// with the fixture.
class EditorRun : public testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(standardpaths::applications());
        // The host has to be in the applications folder before the delegate starts.
        testsupport::makeHostBundle(standardpaths::applications(), QStringLiteral("12.0.1"));
        LaunchServices services;
        // Stands in for the backup service: it reports success and does nothing else.
        services.createBackup = [] {
            return true;
        };
        delegate = std::make_unique<AppDelegate>(services);
        delegate->start();
        ASSERT_TRUE(serveUntil([&] { return delegate->bridge().editorWindow() != nullptr; }));
        window = dynamic_cast<EditorWindowEntry *>(delegate->bridge().editorWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(serveUntil([&] { return window->window()->isVisible(); }));
        c = window->controller();
    }
    // The recorded event is shared state outside the fixture, so the last click must not be left
    // for the next test.
    void TearDown() override { currentevent::clear(); }

    // Clicks a button of the window as the user would.
    void click(QPushButton *button)
    {
        // The press is recorded without modifiers before the click is sent. The export step
        // depends on this, as it expects the file that is written when Option is not held.
        currentevent::set({QEvent::MouseButtonPress, Qt::NoModifier, {}, Qt::LeftButton});
        sendinput::click(button);
    }
    // Types a name into the prompt that shows and confirms it with Return.
    void answer(const QString &name)
    {
        ASSERT_NE(c->newThemeUIViewController, nullptr);
        QLineEdit *field = c->newThemeUIViewController->inputTextField;
        field->setText(name);
        sendinput::key(field, Qt::Key_Return);
        // Checked without waiting, so the prompt has to be gone by the time the key call returns.
        EXPECT_EQ(c->newThemeUIViewController, nullptr) << "Return closes the prompt";
    }
    static testsupport::ModalResponder &modal() { return testsupport::ModalResponder::current(); }

    std::unique_ptr<AppDelegate> delegate;
    EditorWindowEntry *window = nullptr;
    PreviewViewController *c = nullptr;
};

// The steps build on each other: each works on the theme that the one before left selected, so
// they cannot be reordered. expected is carried along and changed only by what a step should do,
// and check() compares all of it.
TEST_F(EditorRun, themeFileActions_onTheDemoSetUp)
{
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Demo Default"));
    Snapshot expected = Snapshot::take();
    ASSERT_TRUE(expected.themes.contains(file("Demo Default")));
    // Compares every field after each step, so an unwanted side effect shows too. lastSelected is
    // never changed in expected, which means the stored value has to stay the same throughout the
    // run, even as the selection moves.
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        const Snapshot now = Snapshot::take();
        EXPECT_EQ(now.themes, expected.themes);
        EXPECT_EQ(now.backups, expected.backups);
        EXPECT_EQ(now.lastSelected, expected.lastSelected);
        EXPECT_EQ(now.favourites, expected.favourites);
    };

    click(c->btnNewTheme);
    answer(QStringLiteral("Run New"));
    expected.themes << file("Run New");
    expected.backups << file("Run New");
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Run New"));
    check("New");

    click(c->btnDuplicateTheme);
    answer(QStringLiteral("Run Copy"));
    expected.themes << file("Run Copy");
    expected.backups << file("Run Copy");
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Run Copy"));
    check("Duplicate");

    click(c->btnRenameTheme);
    answer(QStringLiteral("Run Renamed"));
    // A rename replaces the file in both folders; a leftover under the old name would fail the
    // check.
    expected.themes.remove(file("Run Copy"));
    expected.themes << file("Run Renamed");
    expected.backups.remove(file("Run Copy"));
    expected.backups << file("Run Renamed");
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Run Renamed"));
    check("Rename");

    // Kept for the delete step as well, which has to bring the favourites back to exactly this
    // list.
    const QStringList before = c->favoriteThemeNames;
    click(c->btnAddToFavorite);
    expected.favourites = before + QStringList{QStringLiteral("Run Renamed")};
    EXPECT_TRUE(c->btnAddToFavorite->isChecked());
    check("favourite");

    const QString exported = QDir::tempPath() + QStringLiteral("/Run Export.qorvt");
    // The answer is laid ready first, because the panel is answered while the click is being
    // handled.
    modal().savePanelAnswers = {exported};
    click(c->btnExportTheme);
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // 1f 8b are the two bytes every gzip file begins with.
    EXPECT_TRUE(out.read(2) == QByteArray("\x1f\x8b")) << "compressed without Option";
    check("Export");

    modal().alertAnswers = {modal::kFirstButton};
    click(c->btnDeleteTheme);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(modal().alerts.empty());
    EXPECT_EQ(modal().alerts.back().informativeText,
              QStringLiteral("Are you sure you want to delete the Run Renamed theme?"));
    expected.themes.remove(file("Run Renamed"));
    expected.backups.remove(file("Run Renamed"));
    expected.favourites = before;
    // With its theme gone, the selection falls back to "Default". No file of that name is added to
    // the expected set.
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Default"));
    check("Delete");

    // The exported file lies outside the theme folders, so it survived the deletion. The import
    // names the theme after the file, "Run Export", and not after the theme it came from.
    modal().panelSelections = {{exported}};
    click(c->btnImportTheme);
    expected.themes << file("Run Export");
    expected.backups << file("Run Export");
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Run Export"));
    check("Import");

    // The open theme menu lists the themes made on the way.
    currentevent::set({QEvent::MouseButtonPress, Qt::NoModifier, {}, Qt::LeftButton});
    c->showThemeMenu(c->themeMenuBtn);
    ASSERT_NE(c->themeMenu, nullptr);
    ASSERT_TRUE(serveUntil([&] { return c->themeMenu && c->themeMenu->isVisible(); }));
    QStringList titles;
    // A std::function, since the lambda calls itself to descend into submenus, where the user's
    // themes may be listed.
    std::function<void(const QMenu *)> collect = [&](const QMenu *menu) {
        for (const QAction *action : menu->actions()) {
            titles << action->text();
            if (action->menu())
                collect(action->menu());
        }
    };
    collect(c->themeMenu);
    EXPECT_TRUE(titles.contains(QStringLiteral("Run New")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Run Export")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Run Renamed")));
    const QImage picture = c->themeMenu->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // The temporary folder is used only when the variable is not set.
    const QString folder = qEnvironmentVariable("TINTORA_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + QStringLiteral("/theme-menu.png")));
    for (const QAction *action : c->themeMenu->actions()) {
        if (action->menu() && action->text() == QLatin1String("User")) {
            EXPECT_TRUE(
                action->menu()->grab().toImage().save(folder + QStringLiteral("/theme-menu-user.png")));
        }
    }
    // The menu is a popup and would otherwise still be open when the fixture is torn down.
    c->themeMenu->close();
}

} // namespace
