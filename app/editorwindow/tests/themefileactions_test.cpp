/*
 * Drives the theme list's file actions (new, duplicate, rename, delete, revert, import, export,
 * favourite and store buttons) through a real view controller and checks what lands on disk, in
 * the user defaults and in the alerts. The fixture builds and shows the controller; a test then
 * writes theme files, opens a theme, clicks a button and answers the name prompt. Alerts and file
 * panels are answered by the modal responder, whose answers must be queued before the click that
 * needs them and whose recorded requests are checked afterwards. Colour markers written into the
 * theme files tell which source a loaded tree came from.
 */
#include "foundation/bundle.h"
#include "newthemeuiviewcontroller.h"
#include "nstreenodeutility.h"
#include "testsupport/modalresponder.h"
#include "testsupport/testisolation.h"
#include "testsupport/windowfixture.h"
#include "vtnodedata.h"
#include "widgets/currentevent.h"
#include "workspace/urlopener.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace windowtest;

namespace {

// The int exists only so that the registration runs during static initialisation. The reset drops
// the event set by holdOption and the URL opener, which would otherwise stay in force for a later
// test.
const int kReset = testsupport::addTestReset([] {
    currentevent::clear();
    workspace::setURLOpenerForTesting({});
});

const QString kExists = QStringLiteral("Theme name already exists.");

// A missing or unreadable file gives an empty array, so two missing files compare equal. A
// comparison proves a copy only where one side is known to exist with content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Covers the user theme folder only; tests build the path of a store theme from
// getStoreThemeFolderPath themselves.
QString themePath(const QString &name)
{
    return themeFolder() + QLatin1Char('/') + name + QStringLiteral(".qorvt");
}

// A backup has the same file name as its theme and differs only in the folder, which is why a
// rename has to move both.
QString backupPath(const QString &name)
{
    return Utility::sharedInstance().getCustomThemeBackupFolderPath() + QLatin1Char('/') + name +
           QStringLiteral(".qorvt");
}

// A key path of the default tree whose value a theme file sets (the first colour leaf).
QString firstColourKeyPath(const NSTreeNode *node)
{
    // Depth first: a child is tested before its own children are searched. An empty result means
    // that nothing below it matched, so the loop goes on with the next sibling.
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        const std::shared_ptr<VTNodeData> &data = child->representedObject();
        // The order of the tests matters: the data and its key path list may be null, so both are
        // checked before they are used, and the list must hold an entry before first() is called.
        if (child->isLeaf() && data && !data->isContainer() && data->keyPaths() &&
            !data->keyPaths()->isEmpty() &&
            data->colorNameRef().toString().startsWith(QLatin1String("sRGBColor")))
            return data->keyPaths()->first();
        const QString below = firstColourKeyPath(child.get());
        if (!below.isEmpty())
            return below;
    }
    return {};
}

QString markerKeyPath()
{
    // The tree is searched once, on the first call, and the path is kept for the rest of the run.
    // It is empty if no colour leaf was found, in which case markers mean nothing; the revert test
    // asserts against that.
    static const QString path = firstColourKeyPath(NSTreeNodeUtility::sharedInstance().defaultTree().get());
    return path;
}

// Distinct colour texts that mark which file a theme came from.
QString marker(const QString &which)
{
    // The place in this list makes the colour: "edited" is at 0 and gives first component 1,
    // "original" gives 2, "Plain" at 10 gives 11. A text that is not listed has index -1 and gives
    // 0, so two unlisted texts could not be told apart; add new markers here.
    static const QStringList known{
        QStringLiteral("edited"),   QStringLiteral("original"), QStringLiteral("saved"),
        QStringLiteral("imported"), QStringLiteral("hidden"),   QStringLiteral("mine"),
        QStringLiteral("x"),        QStringLiteral("a"),        QStringLiteral("b"),
        QStringLiteral("c"),        QStringLiteral("Plain"),    QStringLiteral("Bought"),
        QStringLiteral("Gone")};
    return modeltest::srgb(int(known.indexOf(which)) + 1, 2, 3, 100);
}

// Reads the key path that writeBackup and writeMarked set, so the result can be compared with
// marker() of the expected text.
QString markerOf(const NSTreeNode::Ptr &root)
{
    return modeltest::valueAt(root, markerKeyPath()).toString();
}

// Puts a backup in place without going through the controller, so its content can differ from the
// theme file and a test can see which of the two was used.
QString writeBackup(const QString &name, const QString &value)
{
    const QString path = backupPath(name);
    modeltest::writeTheme(
        path, modeltest::themeDict({{markerKeyPath(), PlistValue(marker(value))}}, PlistValue("5.19")));
    return path;
}

// Takes a full path, so it serves user themes, store themes and files outside both folders. It
// returns the path so that a call can stand inside a list of files.
QString writeMarked(const QString &path, const QString &value)
{
    modeltest::writeTheme(
        path, modeltest::themeDict({{markerKeyPath(), PlistValue(marker(value))}}, PlistValue("5.19")));
    return path;
}

// Reads the list from the defaults, not from the controller's favoriteThemeNames. Comparing the
// two shows whether a change was stored or only made in memory.
QStringList storedFavorites()
{
    QStringList names;
    for (const PlistValue &v : UserDefaults::standard().array(QStringLiteral("FavoriteThemesV3")))
        names.append(v.toString());
    return names;
}

testsupport::ModalResponder &responder()
{
    return testsupport::ModalResponder::current();
}

// The texts are in the order in which the alerts were shown, counted from the responder's last
// reset. Tests that compare the whole list therefore also prove that no further alert came up.
std::vector<QString> alertTexts()
{
    std::vector<QString> texts;
    for (const modal::AlertRequest &a : responder().alerts)
        texts.push_back(a.informativeText);
    return texts;
}

// Alt is Qt's name for the Option key. The pretended event stays in force for later clicks until
// it is set again or the test reset clears it.
void holdOption(bool held)
{
    currentevent::set(
        {QEvent::MouseButtonPress, held ? Qt::AltModifier : Qt::NoModifier, {}, Qt::LeftButton});
}

// Gives a test a shown controller with a theme folder, plus helpers that open a theme and answer
// the name prompt. Clicks and answers take effect before the call returns, so results are checked
// on the next line without an event loop.
class ThemeFiles : public ::testing::Test
{
protected:
    // Declared before the controller because members are destroyed in reverse order: the
    // controller, which is built from the views of the doubles, goes first.
    Doubles doubles;
    std::unique_ptr<PreviewViewController> c;

    void SetUp() override
    {
        QDir().mkpath(themeFolder());
        c = std::make_unique<PreviewViewController>(doubles.views());
        c->setPermissionQuestions(permissions(true, true, true, true));
        c->view()->resize(800, 600);
        // The view has to be visible, since import and export do nothing while it is hidden.
        c->view()->show();
    }
    void open(const QString &name, bool store = false)
    {
        // The flag is set before the name because a name alone does not tell a store theme from a
        // user theme.
        c->setStoreThemeSelected(store);
        c->selectTheme(name);
    }
    // Null while no prompt is up; tests use this to see that a prompt was closed or never opened.
    NewThemeUIViewController *prompt() const { return c->newThemeUIViewController; }
    // Types into the prompt that shows and presses OK.
    void answer(const QString &name)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, but it keeps the
        // lines below from using a null prompt.
        ASSERT_NE(prompt(), nullptr);
        prompt()->inputTextField->setText(name);
        prompt()->btnOk->click();
    }
    void cancel()
    {
        ASSERT_NE(prompt(), nullptr);
        prompt()->btnCancel->click();
    }
};

} // namespace

TEST_F(ThemeFiles, new_refusesCustomCreatedSinceTheMenuWasBuilt_thenWritesAndBacksUp)
{
    // The stale list lacks "Custom", while the file is written after it. The refusal below can
    // therefore come only from a look at the folder, not at the list.
    c->allThemeNames = {QStringLiteral("Default")}; // as the menu last saw it
    writeUserTheme(QStringLiteral("Custom"));
    c->btnNewTheme->click();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("Custom"));
    EXPECT_EQ(prompt()->infoLabel->text(), QStringLiteral("Enter a new name for the color theme:"));
    EXPECT_EQ(prompt()->parentWidget(), c->view());
    // OK with the proposed name is refused and the prompt stays open, so the later answer() types
    // into the same prompt.
    prompt()->btnOk->click();
    EXPECT_EQ(alertTexts(), std::vector<QString>{kExists});

    // Set on purpose, to show that creating a theme switches back to the user themes.
    c->setStoreThemeSelected(true);
    answer(QStringLiteral("Sunset"));
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Sunset"));
    EXPECT_FALSE(c->isStoreThemeSelected());
    // Existence is asserted first because the comparison of bytes on the next line would also hold
    // for two missing files.
    ASSERT_TRUE(QFileInfo::exists(themePath(QStringLiteral("Sunset"))));
    EXPECT_EQ(bytesOf(backupPath(QStringLiteral("Sunset"))), bytesOf(themePath(QStringLiteral("Sunset"))));
    EXPECT_FALSE(c->rootTreeNode()->childNodes().empty());
}

TEST_F(ThemeFiles, new_refusesNamesThatAreNoFileName)
{
    c->btnNewTheme->click();
    // A slash would lead into another folder, and "." and ".." are folders themselves, so none of
    // them can name a theme file.
    const std::pair<QString, QString> refusals[] = {
        {QStringLiteral("a/b"), QStringLiteral("Theme name may not contain “/”.")},
        {QStringLiteral(".."), QStringLiteral("Theme name may not be “.” or “..”.")},
        {QStringLiteral("."), QStringLiteral("Theme name may not be “.” or “..”.")},
    };
    for (const auto &[name, reason] : refusals) {
        SCOPED_TRACE(name.toStdString());
        // Clears the alert of the previous name, so that the list compared below holds just the
        // reason for this one. The prompt itself stays open from name to name.
        responder().reset();
        answer(name);
        EXPECT_EQ(alertTexts(), std::vector<QString>{reason});
    }
    cancel();
    // After three refusals and a cancel the folder must still hold no file, and the selection must
    // not have moved.
    EXPECT_EQ(QDir(themeFolder()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Default"));
}

TEST_F(ThemeFiles, duplicateOfDefault_writesEveryNode)
{
    c->btnDuplicateTheme->click();
    EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("Default Copy"));
    answer(QStringLiteral("Mine"));
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Mine"));

    // The same tree written with its names and display data, and without them.
    NSTreeNodeUtility &utility = NSTreeNodeUtility::sharedInstance();
    // Rebuilds the expected content by hand: the default tree is saved in both modes, to files
    // outside the theme folder, and the duplicate is compared with them.
    const NSTreeNode::Ptr tree = utility.defaultTree();
    NSTreeNodeUtility::reloadColorForTheme(tree.get());
    const QString full = QDir::tempPath() + QStringLiteral("/full.qorvt");
    const QString changed = QDir::tempPath() + QStringLiteral("/changed.qorvt");
    ASSERT_TRUE(utility.saveTheme(tree.get(), full, true));
    ASSERT_TRUE(utility.saveTheme(tree.get(), changed, false));
    const std::optional<PlistDict> written = NSTreeNodeUtility::readDictionaryFromFile(themePath("Mine"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, *NSTreeNodeUtility::readDictionaryFromFile(full));
    // Guards the check above: if both modes wrote the same dictionary, equality with the full one
    // would prove nothing.
    EXPECT_NE(*written, *NSTreeNodeUtility::readDictionaryFromFile(changed));
    EXPECT_TRUE(QFileInfo::exists(backupPath(QStringLiteral("Mine"))));
}

TEST_F(ThemeFiles, duplicate_copiesTheOpenFile_orStopsWhenItCannot)
{
    struct Case
    {
        const char *why;
        const char *name;
        bool store;
        bool fileExists;
    };
    const QString storeFolder = Utility::sharedInstance().getStoreThemeFolderPath();
    // The third case opens a name that has no file. The prompt still comes up with its proposal;
    // the copy fails only after the answer and must leave neither file nor backup, with the
    // selection where it was.
    for (const Case &k : {Case{"user theme", "Plain", false, true},
                          Case{"store theme becomes a user theme", "Bought", true, true},
                          Case{"file gone", "Gone", false, false}}) {
        SCOPED_TRACE(k.why);
        const QString name = QString::fromLatin1(k.name);
        // Only the source depends on the kind of theme. The copy is expected in the user folder in
        // both cases, as a store theme turns into a user theme.
        const QString source =
            (k.store ? storeFolder : themeFolder()) + QLatin1Char('/') + name + QStringLiteral(".qorvt");
        if (k.fileExists)
            writeMarked(source, name);
        open(name, k.store);
        c->btnDuplicateTheme->click();
        EXPECT_EQ(prompt()->inputTextField->text(), name + QStringLiteral(" Copy"));
        answer(name + QStringLiteral(" Copy"));
        const QString copy = themePath(name + QStringLiteral(" Copy"));
        if (k.fileExists) {
            EXPECT_EQ(bytesOf(copy), bytesOf(source));
            EXPECT_EQ(bytesOf(backupPath(name + QStringLiteral(" Copy"))), bytesOf(source));
            EXPECT_EQ(c->selectedThemeName(), name + QStringLiteral(" Copy"));
            EXPECT_FALSE(c->isStoreThemeSelected());
            // The tree now loaded must carry the marker of the source, for example first component
            // 11 for "Plain", which shows that the copy was really opened and not just selected by
            // name.
            EXPECT_EQ(markerOf(c->sharedRootTreeNode()), marker(name));
        } else {
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_FALSE(QFileInfo::exists(backupPath(name + QStringLiteral(" Copy"))));
            EXPECT_EQ(c->selectedThemeName(), name);
        }
    }
}

TEST_F(ThemeFiles, rename_movesFileAndBackup_andKeepsDefaultsInStep)
{
    struct Case
    {
        const char *why;
        bool applied;
        bool favourite;
        bool backup;
    };
    // The case without a backup has to come first. Backups are not cleared between passes, so a
    // "New" backup left by an earlier pass would break its check that none exists.
    for (const Case &k : {Case{"plain", false, false, false}, Case{"applied", true, false, true},
                          Case{"favourite", false, true, true}}) {
        SCOPED_TRACE(k.why);
        // Removes the "New" theme of the previous pass, which would otherwise make the rename
        // below clash.
        QDir(themeFolder()).removeRecursively();
        writeUserTheme(QStringLiteral("Old"));
        if (k.backup)
            writeBackup(QStringLiteral("Old"), QStringLiteral("saved"));
        // "Ocean" stands for another applied theme: renaming "Old" must leave that name alone and
        // may change the default only when it was "Old".
        setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue(k.applied ? "Old" : "Ocean"));
        c->favoriteThemeNames = k.favourite ? QStringList{QStringLiteral("Old"), QStringLiteral("Ember")}
                                            : QStringList{QStringLiteral("Ember")};
        open(QStringLiteral("Old"));
        c->btnRenameTheme->click();
        EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("Old"));
        // The alert list is compared as a whole below, so alerts of the previous pass must go
        // first.
        responder().reset();
        prompt()->btnOk->click(); // the unchanged name is in use
        EXPECT_EQ(alertTexts(), std::vector<QString>{kExists});
        answer(QStringLiteral("New"));

        EXPECT_FALSE(QFileInfo::exists(themePath(QStringLiteral("Old"))));
        EXPECT_TRUE(QFileInfo::exists(themePath(QStringLiteral("New"))));
        EXPECT_EQ(QFileInfo::exists(backupPath(QStringLiteral("New"))), k.backup);
        EXPECT_FALSE(QFileInfo::exists(backupPath(QStringLiteral("Old"))));
        EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")),
                  k.applied ? QStringLiteral("New") : QStringLiteral("Ocean"));
        if (k.favourite) {
            // The new name is not put in the old one's place: {Old, Ember} loses "Old" and gets
            // "New" at the end, giving {Ember, New}.
            EXPECT_EQ(c->favoriteThemeNames, (QStringList{QStringLiteral("Ember"), QStringLiteral("New")}));
            EXPECT_EQ(storedFavorites(), c->favoriteThemeNames);
        }
        EXPECT_EQ(c->selectedThemeName(), QStringLiteral("New"));
    }
}

TEST_F(ThemeFiles, rename_thatCannotMoveTheFile_changesNothing)
{
    writeUserTheme(QStringLiteral("Old"));
    setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue("Old"));
    c->favoriteThemeNames = {QStringLiteral("Old")};
    open(QStringLiteral("Old"));
    c->btnRenameTheme->click();
    QFile::remove(themePath(QStringLiteral("Old"))); // gone while the prompt showed
    answer(QStringLiteral("New"));
    ASSERT_EQ(responder().alerts.size(), 1u);
    // The title names the theme by its old name, while the text must hold the target path, so the
    // user can see which move failed.
    EXPECT_EQ(responder().alerts[0].title, QStringLiteral("The theme “Old” could not be renamed."));
    EXPECT_TRUE(responder().alerts[0].informativeText.contains(themePath(QStringLiteral("New"))));
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Old"));
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")), QStringLiteral("Old"));
    EXPECT_EQ(c->favoriteThemeNames, QStringList{QStringLiteral("Old")});
    // The favourites were set only in memory by this test. No stored value means that the failed
    // rename did not even write the unchanged list.
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(QStringLiteral("FavoriteThemesV3")));
}

TEST_F(ThemeFiles, renameAndDelete_doNothingForDefaultAndStoreThemes)
{
    const QString store =
        Utility::sharedInstance().getStoreThemeFolderPath() + QStringLiteral("/Bought.qorvt");
    writeMarked(store, QStringLiteral("x"));
    for (const auto &[name, isStore] : {std::pair{"Default", false}, std::pair{"Bought", true}}) {
        SCOPED_TRACE(name);
        open(QString::fromLatin1(name), isStore);
        // A disabled button ignores click(), so the buttons are enabled by hand. This makes the
        // click reach the action and tests its own refusal, apart from the state of the buttons.
        c->btnRenameTheme->setEnabled(true);
        c->btnDeleteTheme->setEnabled(true);
        c->btnRenameTheme->click();
        c->btnDeleteTheme->click();
        EXPECT_EQ(prompt(), nullptr);
        EXPECT_TRUE(responder().alerts.empty());
    }
    EXPECT_TRUE(QFileInfo::exists(store));
}

TEST_F(ThemeFiles, deleteOfTheAppliedTheme_opensDefaultAndLeavesTheAppliedName)
{
    writeUserTheme(QStringLiteral("Mine"));
    writeBackup(QStringLiteral("Mine"), QStringLiteral("saved"));
    setDefault(QStringLiteral("kLastSelectedTheme"), PlistValue("Mine"));
    // "Mine" is listed twice, so the check for a lone "Ember" below shows that deleting removes
    // both entries and not just the first.
    c->favoriteThemeNames = {QStringLiteral("Mine"), QStringLiteral("Ember"), QStringLiteral("Mine")};
    open(QStringLiteral("Mine"));

    // One answer is queued and it means Cancel. It is used up by the first click; the second click
    // gets the responder's default answer, which confirms.
    responder().alertAnswers = {modal::kSecondButton};
    c->btnDeleteTheme->click();
    EXPECT_TRUE(QFileInfo::exists(themePath(QStringLiteral("Mine"))));
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Mine"));

    c->btnDeleteTheme->click();
    // One question from the cancelled click and one from the confirmed click. A third alert would
    // mean that the delete reported a failure.
    ASSERT_EQ(responder().alerts.size(), 2u);
    const modal::AlertRequest &a = responder().alerts.back();
    EXPECT_EQ(a.title, QString());
    EXPECT_EQ(a.firstButton, QStringLiteral("OK"));
    EXPECT_EQ(a.secondButton, QStringLiteral("Cancel"));
    EXPECT_EQ(a.informativeText, QStringLiteral("Are you sure you want to delete the Mine theme?"));
    EXPECT_FALSE(QFileInfo::exists(themePath(QStringLiteral("Mine"))));
    EXPECT_FALSE(QFileInfo::exists(backupPath(QStringLiteral("Mine"))));
    EXPECT_EQ(storedFavorites(), QStringList{QStringLiteral("Ember")});
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Default"));
    // The open theme changes to Default, but the stored applied name stays "Mine" although its
    // file is gone. Opening a theme and applying it are separate things.
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")), QStringLiteral("Mine"));
}

// The file cannot go (a folder of its name stands there, which no one may remove as a file, not
// even root): the user is told why, and the theme stays open, listed and a favourite.
TEST_F(ThemeFiles, delete_thatCannotRemoveTheFile_keepsTheThemeAndTellsWhy)
{
    writeUserTheme(QStringLiteral("Mine"));
    c->favoriteThemeNames = {QStringLiteral("Mine")};
    open(QStringLiteral("Mine"));
    QFile::remove(themePath(QStringLiteral("Mine")));
    // The folder gets a child so that it is not empty; an empty folder could still be removed by a
    // call that deletes files and empty folders alike.
    ASSERT_TRUE(QDir().mkpath(themePath(QStringLiteral("Mine")) + QStringLiteral("/inside")));

    c->btnDeleteTheme->click(); // confirmed by the responder's default answer
    // The first alert is the question, the second the report of the failure.
    ASSERT_EQ(responder().alerts.size(), 2u);
    EXPECT_EQ(responder().alerts[1].title, QStringLiteral("The theme “Mine” could not be deleted."));
    EXPECT_TRUE(responder().alerts[1].informativeText.contains(themePath(QStringLiteral("Mine"))));
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Mine"));
    EXPECT_EQ(c->favoriteThemeNames, QStringList{QStringLiteral("Mine")});
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(QStringLiteral("FavoriteThemesV3")));
}

// The favourites cannot be stored (the settings file's lock is a folder): the star and the list
// stay as they were, and the user is told.
TEST_F(ThemeFiles, favouriteToggle_thatCannotBeStored_keepsTheStarAndTellsWhy)
{
    writeUserTheme(QStringLiteral("Mine"));
    open(QStringLiteral("Mine"));
    c->favoriteThemeNames = {QStringLiteral("Ember")};
    // The star starts unchecked, so the check after the click shows that a failed store leaves it
    // unchecked and in step with the list.
    c->btnAddToFavorite->setChecked(false);
    const QString lock = UserDefaults::standard().filePath() + QStringLiteral(".lock");
    // A plain file of this name would make mkpath fail, so it has to go before the folder can take
    // its place.
    QFile::remove(lock); // left by earlier writes; nothing holds it now
    ASSERT_TRUE(QDir().mkpath(lock));
    responder().reset();

    c->btnAddToFavorite->click();
    ASSERT_EQ(responder().alerts.size(), 1u);
    EXPECT_EQ(responder().alerts[0].title, QStringLiteral("The favourite themes could not be saved."));
    EXPECT_FALSE(responder().alerts[0].informativeText.isEmpty());
    EXPECT_EQ(c->favoriteThemeNames, QStringList{QStringLiteral("Ember")});
    EXPECT_FALSE(c->btnAddToFavorite->isChecked());
    // While this folder stands the favourites cannot be stored, so it is removed before the test
    // ends.
    QDir(lock).removeRecursively();
}

TEST_F(ThemeFiles, revert_byKindOfTheme)
{
    // A built-in theme is reverted from the bundle's own file and not from a backup, so this file
    // must exist for the first case to mean something.
    const QString builtIn = Bundle::main().resourcePath() + QStringLiteral("/theme/Ember.qorvt");
    ASSERT_TRUE(QFileInfo::exists(builtIn));
    struct Case
    {
        const char *why;
        const char *name;
        enum { None, Good, Unreadable } backup;
        bool asks;
        bool reverted;
    };
    // Whether a question is asked depends on there being something at the source path: the
    // unreadable backup, a folder, still leads to the question and fails only when it is copied.
    // With no backup there is no question at all.
    for (const Case &k : {Case{"built-in", "Ember", Case::None, true, true},
                          Case{"user theme with backup", "Mine", Case::Good, true, true},
                          Case{"user theme without backup", "Mine", Case::None, false, false},
                          Case{"unreadable backup", "Mine", Case::Unreadable, true, false}}) {
        SCOPED_TRACE(k.why);
        responder().reset();
        QDir(themeFolder()).removeRecursively();
        const QString name = QString::fromLatin1(k.name);
        const QString target = writeMarked(themePath(name), QStringLiteral("edited"));
        if (k.backup == Case::Good)
            writeBackup(name, QStringLiteral("original"));
        if (k.backup == Case::Unreadable)
            QDir().mkpath(backupPath(name)); // a folder where the file should be
        // Empty unless the backup is a readable file; it is compared only in the case that wrote a
        // good one.
        const QByteArray backupBytes = bytesOf(backupPath(name));
        open(name);
        // Enabled by hand so that the click reaches the action even in the case where there is
        // nothing to revert to.
        c->btnRevertToOriginalTheme->setEnabled(true);
        c->btnRevertToOriginalTheme->click();
        if (k.asks) {
            const QString question = QStringLiteral("Are you sure you want to reset ") + name +
                                     QStringLiteral(" theme to original?");
            ASSERT_FALSE(alertTexts().empty());
            EXPECT_EQ(alertTexts().front(), question);
            EXPECT_EQ(responder().alerts.front().secondButton, QStringLiteral("Cancel"));
            // A revert that could not copy says so after the question; one that did, nothing more.
            if (k.backup == Case::Unreadable) {
                ASSERT_EQ(responder().alerts.size(), 2u);
                EXPECT_EQ(responder().alerts[1].title,
                          QStringLiteral("The theme “%1” could not be reverted.").arg(name));
                EXPECT_TRUE(responder().alerts[1].informativeText.contains(backupPath(name)));
            } else {
                EXPECT_EQ(responder().alerts.size(), 1u);
            }
        } else {
            EXPECT_TRUE(responder().alerts.empty());
        }
        // With an empty key path the markers would not tell "edited" from "original", so the
        // comparison below would be worthless.
        ASSERT_FALSE(markerKeyPath().isEmpty());
        const QString expected = k.reverted ? QStringLiteral("original") : QStringLiteral("edited");
        // The built-in case has no marker of its own, so the file is compared byte for byte with
        // the bundle's. The other cases read the file back and compare markers: 1 for "edited", 2
        // for "original".
        if (k.reverted && k.backup == Case::None) {
            EXPECT_EQ(bytesOf(target), bytesOf(builtIn));
        } else {
            EXPECT_EQ(markerOf(NSTreeNodeUtility::sharedInstance().treeFromTheme(target)), marker(expected));
        }
        if (k.backup == Case::Good) {
            EXPECT_EQ(bytesOf(backupPath(name)), backupBytes); // the backup stays
        }
        EXPECT_EQ(c->selectedThemeName(), name);
        // "Mine" is used again by the next case, which expects no backup; the good one from this
        // pass would otherwise still be there.
        QDir(Utility::sharedInstance().getCustomThemeBackupFolderPath()).removeRecursively();
    }
}

TEST_F(ThemeFiles, revertCancelled_leavesTheTheme)
{
    const QString target = writeMarked(themePath(QStringLiteral("Mine")), QStringLiteral("edited"));
    writeBackup(QStringLiteral("Mine"), QStringLiteral("original"));
    const QByteArray before = bytesOf(target);
    open(QStringLiteral("Mine"));
    // The second button is Cancel. The action is called directly, so the state of the button plays
    // no part.
    responder().alertAnswers = {modal::kSecondButton};
    c->RevertToOriginalTheme();
    EXPECT_EQ(bytesOf(target), before);
}

TEST_F(ThemeFiles, importOfOneFile_opensIt_andAClashAsksForANameEvenInAnotherCase)
{
    const QString outside = QDir::tempPath() + QStringLiteral("/in");
    QDir().mkpath(outside);
    // The extension is in capitals, so on a file system that tells case apart "x.QORVT" and
    // "x.qorvt" are different files. The import must still see that both are the theme "x".
    const QString file = writeMarked(outside + QStringLiteral("/x.QORVT"), QStringLiteral("imported"));
    writeUserTheme(QStringLiteral("x"));
    const QByteArray mine = bytesOf(themePath(QStringLiteral("x")));

    // The outer list has one entry for a panel, the inner list the files chosen in it. The same
    // file is queued again below because the first entry is used up.
    responder().panelSelections = {{file}};
    c->btnImportTheme->click();
    ASSERT_EQ(responder().panels.size(), 1u);
    const modal::OpenPanelRequest &panel = responder().panels.front();
    EXPECT_EQ(panel.message, QStringLiteral("Import Theme"));
    EXPECT_TRUE(panel.allowsMultipleSelection);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_EQ(panel.allowedFileTypes, QStringList{QStringLiteral("qorvt")});
    EXPECT_TRUE(panel.directory.isEmpty());
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->infoLabel->text(), QStringLiteral("Theme Already Exists. Enter a new name:"));
    EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("x"));
    cancel();
    EXPECT_EQ(bytesOf(themePath(QStringLiteral("x"))), mine);
    // The cancelled import must leave only the user's own file, with no second file whose name
    // differs in case.
    EXPECT_EQ(QDir(themeFolder()).entryList(QDir::Files), QStringList{QStringLiteral("x.qorvt")});

    responder().panelSelections = {{file}};
    // Set on purpose, to show that an import that opens its theme switches back to the user
    // themes.
    c->setStoreThemeSelected(true);
    c->btnImportTheme->click();
    answer(QStringLiteral("y"));
    EXPECT_EQ(bytesOf(themePath(QStringLiteral("x"))), mine);
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("y"));
    EXPECT_FALSE(c->isStoreThemeSelected());
    EXPECT_TRUE(QFileInfo::exists(backupPath(QStringLiteral("y"))));
    EXPECT_EQ(markerOf(c->sharedRootTreeNode()), marker(QStringLiteral("imported")));
}

TEST_F(ThemeFiles, importOfThreeFiles_opensNone_andAsksOncePerClashInTurn)
{
    const QString outside = QDir::tempPath() + QStringLiteral("/in");
    QDir().mkpath(outside);
    writeUserTheme(QStringLiteral("a"));
    writeUserTheme(QStringLiteral("c"));
    // The markers name the files, while only "a" and "c" clash with themes of the folder. The
    // middle file is free, which shows whether the import waits at the first clash and goes on
    // after it.
    const QStringList files{writeMarked(outside + QStringLiteral("/a.qorvt"), QStringLiteral("a")),
                            writeMarked(outside + QStringLiteral("/b.qorvt"), QStringLiteral("b")),
                            writeMarked(outside + QStringLiteral("/c.qorvt"), QStringLiteral("c"))};
    responder().panelSelections = {files};
    c->btnImportTheme->click();
    // One prompt at a time: the files after a clash wait for its answer.
    EXPECT_FALSE(QFileInfo::exists(themePath(QStringLiteral("b"))));
    EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("a"));
    cancel(); // the rest still goes on
    EXPECT_TRUE(QFileInfo::exists(themePath(QStringLiteral("b"))));
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->inputTextField->text(), QStringLiteral("c"));
    answer(QStringLiteral("c2"));
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(themePath(QStringLiteral("c2"))));
    EXPECT_TRUE(QFileInfo::exists(backupPath(QStringLiteral("b"))));
    // The cancelled file leaves no backup either; "b", which needed no prompt, gets its own.
    EXPECT_FALSE(QFileInfo::exists(backupPath(QStringLiteral("a"))));
    // With several files chosen none is opened, so the selection is still the one from the start.
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Default"));
}

TEST_F(ThemeFiles, importOfAFileThatHoldsNoTheme_alertsNamingIt_copiesNothing_andGoesOnWithTheRest)
{
    const QString outside = QDir::tempPath() + QStringLiteral("/in");
    QDir().mkpath(outside);
    // It clashes with a theme of the folder, yet no name is asked for a file that is no theme.
    writeUserTheme(QStringLiteral("Notes"));
    const QByteArray mine = bytesOf(themePath(QStringLiteral("Notes")));
    const QString notes = outside + QStringLiteral("/Notes.qorvt");
    QFile text(notes);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a theme\n");
    text.close();
    // The second kind of file that is no theme: a well-formed dictionary whose only key is
    // unknown. Being readable is not enough to be imported.
    const QString other = outside + QStringLiteral("/Other.qorvt");
    modeltest::writeTheme(other, PlistDict{{QStringLiteral("unknown"), PlistValue(1)}});
    const QString good = writeMarked(outside + QStringLiteral("/b.qorvt"), QStringLiteral("b"));

    // The good file comes last, so its copy below shows that the two refusals before it did not
    // stop the import.
    responder().panelSelections = {{notes, other, good}};
    c->btnImportTheme->click();
    EXPECT_EQ(prompt(), nullptr);
    ASSERT_EQ(responder().alerts.size(), 2u);
    // The alerts follow the order of the chosen files, so they can be paired with them by
    // position.
    for (const auto &[alert, file] :
         {std::pair{responder().alerts[0], notes}, std::pair{responder().alerts[1], other}}) {
        EXPECT_EQ(alert.title, QStringLiteral("The theme could not be imported."));
        EXPECT_TRUE(alert.informativeText.contains(file)) << alert.informativeText.toStdString();
    }
    EXPECT_EQ(bytesOf(themePath(QStringLiteral("Notes"))), mine);
    EXPECT_FALSE(QFileInfo::exists(themePath(QStringLiteral("Other"))));
    EXPECT_FALSE(QFileInfo::exists(backupPath(QStringLiteral("Notes"))));
    EXPECT_FALSE(QFileInfo::exists(backupPath(QStringLiteral("Other"))));
    EXPECT_TRUE(QFileInfo::exists(themePath(QStringLiteral("b"))));
    EXPECT_TRUE(QFileInfo::exists(backupPath(QStringLiteral("b"))));
}

TEST_F(ThemeFiles, importOfAnEncipheredFile_writesItReadable)
{
    const QString outside = QDir::tempPath() + QStringLiteral("/in");
    QDir().mkpath(outside);
    const QString file = outside + QStringLiteral("/Secret.qorvt");
    // The marker is written in enciphered form; finding it in the opened tree below shows that the
    // import deciphered the content.
    NSTreeNodeUtility::writeEncrypted(
        modeltest::themeDict({{markerKeyPath(), PlistValue(marker(QStringLiteral("hidden")))}},
                             PlistValue("5.19")),
        file);
    responder().panelSelections = {{file}};
    c->btnImportTheme->click();
    EXPECT_EQ(c->selectedThemeName(), QStringLiteral("Secret"));
    EXPECT_EQ(markerOf(c->sharedRootTreeNode()), marker(QStringLiteral("hidden")));
}

TEST_F(ThemeFiles, importAndExport_needTheWindow)
{
    // "Mine" is a user theme and could be exported, so the hidden view is the only reason left for
    // no panel to open.
    c->view()->hide();
    writeUserTheme(QStringLiteral("Mine"));
    open(QStringLiteral("Mine"));
    c->ImportTheme();
    c->ExportTheme();
    EXPECT_TRUE(responder().panels.empty());
    EXPECT_TRUE(responder().savePanels.empty());
}

TEST_F(ThemeFiles, export_compressesUnlessOptionIsHeld)
{
    writeUserTheme(QStringLiteral("Mine"), {{markerKeyPath(), PlistValue(marker(QStringLiteral("mine")))}});
    open(QStringLiteral("Mine"));
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        responder().reset();
        const QString out =
            QDir::tempPath() + (option ? QStringLiteral("/plain.qorvt") : QStringLiteral("/z.qorvt"));
        // A path queued here is the answer to the save panel. With none queued the panel counts as
        // cancelled, as used after the loop.
        responder().savePanelAnswers = {out};
        // Must be set before the click, because the export reads the held key from the current
        // event.
        holdOption(option);
        c->btnExportTheme->click();
        ASSERT_EQ(responder().savePanels.size(), 1u);
        const modal::SavePanelRequest &panel = responder().savePanels.front();
        EXPECT_EQ(panel.message, QStringLiteral("Export Theme"));
        EXPECT_EQ(panel.nameFieldStringValue, QStringLiteral("Mine"));
        EXPECT_FALSE(panel.allowsOtherFileTypes);
        EXPECT_TRUE(panel.canCreateDirectories);
        EXPECT_FALSE(panel.extensionHidden);
        EXPECT_TRUE(panel.canSelectHiddenExtension);
        EXPECT_EQ(panel.allowedFileTypes, QStringList{QStringLiteral("qorvt")});
        const QByteArray written = bytesOf(out);
        // With Option held the file is a plain XML property list; without it the same export
        // starts with the two bytes that mark gzip data.
        if (option) {
            EXPECT_TRUE(written.startsWith("<?xml")) << written.left(20).toStdString();
        } else {
            EXPECT_TRUE(written.startsWith("\x1f\x8b")); // gzip
        }
    }
    responder().reset(); // cancelled: nothing written
    c->btnExportTheme->click();
    EXPECT_EQ(responder().savePanels.size(), 1u);
}

// An export that cannot be written (its folder is a file) is told to the user, not passed over.
TEST_F(ThemeFiles, exportThatCannotBeWritten_showsAnAlert)
{
    writeUserTheme(QStringLiteral("Mine"));
    open(QStringLiteral("Mine"));
    // A plain file takes the place of the target's folder, so the target cannot be created
    // whatever rights the user running the test has.
    const QString blocker = QDir::home().filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = blocker + QStringLiteral("/Mine.qorvt");
    responder().reset();
    responder().savePanelAnswers = {target};
    c->btnExportTheme->click();
    ASSERT_EQ(responder().alerts.size(), 1u);
    EXPECT_TRUE(responder().alerts[0].informativeText.contains(target))
        << qPrintable(responder().alerts[0].informativeText);
    EXPECT_FALSE(QFile::exists(target));
    QFile::remove(blocker);
}

TEST_F(ThemeFiles, export_doesNothingForDefaultAndStoreThemes)
{
    writeMarked(Utility::sharedInstance().getStoreThemeFolderPath() + QStringLiteral("/Bought.qorvt"),
                QStringLiteral("x"));
    // Default and store themes are refused before a save panel is shown, so an empty panel list
    // after both is the whole proof.
    for (const auto &[name, isStore] : {std::pair{"Default", false}, std::pair{"Bought", true}}) {
        open(QString::fromLatin1(name), isStore);
        c->ExportTheme();
    }
    EXPECT_TRUE(responder().savePanels.empty());
}

TEST_F(ThemeFiles, favouriteToggle_appendsAndRemovesEveryEntry)
{
    writeUserTheme(QStringLiteral("Mine"));
    open(QStringLiteral("Mine"));
    // Set after the theme was opened and only in memory; the click must add "Mine" behind "Ember"
    // and store the whole list.
    c->favoriteThemeNames = {QStringLiteral("Ember")};
    c->btnAddToFavorite->click();
    EXPECT_EQ(storedFavorites(), (QStringList{QStringLiteral("Ember"), QStringLiteral("Mine")}));
    // "Mine" is now listed twice, and a single toggle must remove both entries while keeping
    // "Ember".
    c->favoriteThemeNames = {QStringLiteral("Mine"), QStringLiteral("Ember"), QStringLiteral("Mine")};
    c->addToFavoriteAction();
    EXPECT_EQ(storedFavorites(), QStringList{QStringLiteral("Ember")});
    EXPECT_EQ(c->favoriteThemeNames, QStringList{QStringLiteral("Ember")});
}

TEST_F(ThemeFiles, storeButton_opensTheShopWithOption_elseTheStoreWindow)
{
    QStringList opened;
    int storeShown = 0;
    // The lambda refers to locals of this test, so it must not outlive it; the registered reset
    // takes it out again.
    workspace::setURLOpenerForTesting([&](const QString &url) {
        opened.append(url);
        return true;
    });
    c->setStoreWindowShower([&] { ++storeShown; });
    holdOption(false);
    c->btnExploreCustomUserTheme->click();
    EXPECT_EQ(storeShown, 1);
    EXPECT_TRUE(opened.isEmpty());
    holdOption(true);
    c->btnExploreCustomUserTheme->click();
    // Still 1: with Option held the shop opens in place of the store window, not in addition to
    // it.
    EXPECT_EQ(storeShown, 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith(QStringLiteral("/shop/")));
    EXPECT_TRUE(opened.first().startsWith(QStringLiteral("https://")));
    // An address that makes no URL shows the store window instead.
    setDefault(QStringLiteral("webShopAddress"), PlistValue("not a url"));
    c->btnExploreCustomUserTheme->click();
    EXPECT_EQ(storeShown, 2);
    EXPECT_EQ(opened.size(), 1);
}
