/*
 * Checks the way from the system's list of recent documents to a project opened in the host, and
 * the folder grant that goes with it. Helpers write keyed archives of bookmark or URL entries; the
 * provider turns them into URLs, the controller fills its submenu from them when it is about to
 * show, and a triggered action ends in the recorded opens or launches of the fake workspace. The
 * later tests cover the authorizer, which keeps a bookmark of the granted folder in the
 * application's preferences file. Files have to exist before a bookmark of them is made.
 */
#include "bookmarks/bookmarks.h"
#include "foundation/keyedarchive.h"
#include "helperfixture.h"
#include "recentaccessauthorizer.h"
#include "recentprojectsprovider.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <cstdio>

using namespace helpertest;

namespace {

// Creates an empty file and returns its absolute path. EXPECT is used because ASSERT cannot stand
// in a function that returns a value, so the path comes back even when creating the file failed.
QString project(const QString &name)
{
    const QString path = home() + QStringLiteral("/Projects/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

// The result of create() is dereferenced unchecked, so the path must be one a bookmark can be made
// for. Callers pass the result of project(), which puts the file there first.
PlistValue bookmarkItem(const QString &path)
{
    return PlistValue(PlistDict{{QStringLiteral("Bookmark"), *bookmarks::create(path)}});
}

// Writes the archive layout the provider reads: a dictionary whose "items" key holds the entries
// in order. The extension, "sfl3" or "sfl4", picks which list file is replaced.
void writeList(const QString &extension, const PlistArray &items)
{
    const QString file = exchange::hostRecentListFile(extension);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(keyedarchive::encode(PlistValue(PlistDict{{QStringLiteral("items"), items}})));
}

// QUrl::path() decodes percent signs, so expected values are written plainly: Old%20Song becomes
// "Old Song".
QStringList paths(const QList<QUrl> &urls)
{
    QStringList result;
    for (const QUrl &url : urls)
        result.append(url.path());
    return result;
}

QStringList menuTitles(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->text());
    return titles;
}

} // namespace

TEST_F(HelperFixture, recentSubmenu_withoutAList_holdsOnlyTheDisabledPlaceholder)
{
    makeController();
    for (int opening = 0; opening < 2; ++opening) { // rebuilt, not added to
        // The submenu is filled in answer to this signal, so emitting it stands in for the user
        // opening the menu. A second pass that appended would show two placeholders.
        emit controller->recentSubmenu()->aboutToShow();
        ASSERT_EQ(menuTitles(controller->recentSubmenu()), QStringList{"No Recent Projects"});
        EXPECT_FALSE(controller->recentSubmenu()->actions().at(0)->isEnabled());
    }
}

TEST_F(HelperFixture, recentProjectURLs_followsTheListRules)
{
    // Each prepare function writes the list files and fills in the paths it expects. One that
    // leaves expected untouched asks for an empty result.
    struct Case
    {
        const char *name;
        std::function<void(QStringList &expected)> prepare;
    };
    const Case cases[] = {
        {"sfl4 read over sfl3",
         [](QStringList &expected) {
             // Both lists are present, and the result holds Four alone: the older format is not
             // merged in.
             writeList("sfl4", {bookmarkItem(project("Four.logicx"))});
             writeList("sfl3", {bookmarkItem(project("Three.logicx"))});
             expected = {home() + "/Projects/Four.logicx"};
         }},
        {"sfl3 alone",
         [](QStringList &expected) {
             writeList("sfl3", {bookmarkItem(project("Three.logicx"))});
             expected = {home() + "/Projects/Three.logicx"};
         }},
        {"25 projects give the first 20",
         [](QStringList &expected) {
             PlistArray items;
             // P0 to P19 are expected in list order, and P20 to P24 fall past the limit.
             for (int i = 0; i < 25; ++i) {
                 const QString path = project(QStringLiteral("P%1.logicx").arg(i));
                 items.append(bookmarkItem(path));
                 if (i < 20)
                     expected.append(path);
             }
             writeList("sfl4", items);
         }},
        {"20 entries naming 12 projects give 12",
         [](QStringList &expected) {
             // The limit counts usable entries before repeats are dropped. U0 to U11 and the eight
             // repeats make up 20 entries, so reading stops there: the result is 12 projects, and
             // Later0 to Later4 are not used to fill the gap.
             PlistArray items;
             for (int i = 0; i < 12; ++i) {
                 expected.append(project(QStringLiteral("U%1.logicx").arg(i)));
                 items.append(bookmarkItem(expected.last()));
             }
             for (int i = 0; i < 8; ++i)
                 items.append(bookmarkItem(expected.at(i)));
             for (int i = 0; i < 5; ++i)
                 items.append(bookmarkItem(project(QStringLiteral("Later%1.logicx").arg(i))));
             writeList("sfl4", items);
         }},
        {"failed and non-dictionary entries do not count",
         [](QStringList &expected) {
             // Four entries that yield no URL: a bookmark whose file is gone, a plain string,
             // broken bookmark data and a dictionary without a known key. The 21 good ones after
             // them still give Q0 to Q19, so the four take no place in the limit.
             const QString gone = project("Gone.logicx");
             PlistArray items{bookmarkItem(gone), PlistValue(QStringLiteral("not an item")),
                              PlistValue(PlistDict{{QStringLiteral("Bookmark"), QByteArray("junk")}}),
                              PlistValue(PlistDict{{QStringLiteral("Other"), qint64(1)}})};
             // Deleted only now because the bookmark had to be made while the file existed;
             // resolving it later must fail.
             QFile::remove(gone);
             for (int i = 0; i < 21; ++i) {
                 const QString path = project(QStringLiteral("Q%1.logicx").arg(i));
                 items.append(bookmarkItem(path));
                 if (i < 20)
                     expected.append(path);
             }
             writeList("sfl4", items);
         }},
        {"URLString only, unresolved",
         [](QStringList &expected) {
             // URL text is taken without checking the disk, so projects under /nowhere are listed.
             // In the second entry "URL" holds a number, which is passed over in favour of the
             // text under NSSRLURLString.
             writeList("sfl4", {PlistValue(PlistDict{{QStringLiteral("URLString"),
                                                      QStringLiteral("file:///nowhere/Old%20Song.logicx")}}),
                                PlistValue(PlistDict{{QStringLiteral("URL"), qint64(4)},
                                                     {QStringLiteral("NSSRLURLString"),
                                                      QStringLiteral("file:///nowhere/B.logicx")}})});
             expected = {"/nowhere/Old Song.logicx", "/nowhere/B.logicx"};
         }},
        {"option-like and non-file entries left out",
         [](QStringList &expected) {
             PlistArray items;
             // Each of these lacks either the file scheme or an absolute path.
             // "file:--inject.logicx", for one, has the bare path "--inject.logicx", which a
             // program would read as an option.
             for (const char *text : {"file:--inject.logicx", "file:-psn_0_1", "x-app:-psn_0_1",
                                      "file:Projects/Relative.logicx", "https://example.com/Remote.logicx"})
                 items.append(
                     PlistValue(PlistDict{{QStringLiteral("URLString"), QString::fromLatin1(text)}}));
             items.append(PlistValue(
                 PlistDict{{QStringLiteral("URLString"), QStringLiteral("file:///nowhere/Kept.logicx")}}));
             writeList("sfl4", items);
             expected = {"/nowhere/Kept.logicx"};
         }},
        {"bookmark before URL text",
         [](QStringList &expected) {
             // The entry carries both forms with different targets, so the result shows that the
             // bookmark wins. It also shows that BookmarkData is accepted as a key besides
             // Bookmark.
             expected = {project("Marked.logicx")};
             writeList(
                 "sfl4",
                 {PlistValue(PlistDict{{QStringLiteral("URL"), QStringLiteral("file:///elsewhere.logicx")},
                                       {QStringLiteral("BookmarkData"), *bookmarks::create(expected[0])}})});
         }},
        {"not an archive",
         [](QStringList &) {
             QDir().mkpath(exchange::recentDocumentsFolder());
             QFile file(exchange::hostRecentListFile("sfl4"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("garbage");
         }},
        {"root not a dictionary",
         [](QStringList &) {
             QDir().mkpath(exchange::recentDocumentsFolder());
             QFile file(exchange::hostRecentListFile("sfl4"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // This archive decodes properly but its root is an array, so there is no "items" to
             // look up and the result is empty, as for unreadable data.
             file.write(keyedarchive::encode(PlistValue(PlistArray{})));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are emptied before each case. A leftover sfl4 file would win over the list
        // in "sfl3 alone", and old project files would let stale bookmarks resolve.
        QDir(home() + "/Projects").removeRecursively();
        QDir(exchange::recentDocumentsFolder()).removeRecursively();
        QStringList expected;
        c.prepare(expected);
        EXPECT_EQ(paths(RecentProjectsProvider::recentProjectURLs(20)), expected);
    }
}

TEST_F(HelperFixture, recentSubmenu_listsTitlesAndOpensTheChosenProject)
{
    // A colon in a file name is shown as a slash, the way the Mac displays it, and just the last
    // extension is dropped: "Demo.take.logicx" becomes "Demo.take".
    writeList("sfl4", {bookmarkItem(project("A:B.logicx")), bookmarkItem(project("Demo.take.logicx"))});
    makeController();
    // With a host among the running processes the project goes to workspace.opened. In the next
    // test no host is running, and the same click ends in workspace.launches.
    workspace.hosts = {hostProcess(90, makeHost("Apps", "12.0.1"))};
    emit controller->recentSubmenu()->aboutToShow();
    ASSERT_EQ(menuTitles(controller->recentSubmenu()), (QStringList{"A/B", "Demo.take"}));
    QAction *second = controller->recentSubmenu()->actions().at(1);
    EXPECT_TRUE(second->isEnabled());
    second->trigger();
    ASSERT_EQ(workspace.opened.size(), 1u);
    // The action has to carry the full path of its own entry, since the title alone could not be
    // turned back into it.
    EXPECT_EQ(workspace.opened[0].second, QStringList{home() + "/Projects/Demo.take.logicx"});
}

// Entries a crafted list could hold to reach the host's arguments as options: neither listed nor
// handed to the host; the project among them starts the host with its absolute path alone.
TEST_F(HelperFixture, recentSubmenu_optionLikeEntries_neverReachTheHostsArguments)
{
    installLoader();
    // The host's location has to be in the preferences here, because no running host can supply it
    // for the launch.
    writePreferences({{QStringLiteral("LogicProPath"), makeHost("Apps", "12.0.1")}});
    PlistArray items;
    for (const char *text : {"file:--inject.logicx", "file:-psn_0_1", "x-app:-psn_0_1"})
        items.append(PlistValue(PlistDict{{QStringLiteral("URLString"), QString::fromLatin1(text)}}));
    items.append(bookmarkItem(project("Song.logicx")));
    writeList("sfl4", items);
    makeController();
    emit controller->recentSubmenu()->aboutToShow();
    ASSERT_EQ(menuTitles(controller->recentSubmenu()), QStringList{"Song"});
    controller->recentSubmenu()->actions().at(0)->trigger();
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].documents, QStringList{home() + "/Projects/Song.logicx"});

    // The launch itself hands on only absolute local paths, whatever route the addresses came by.
    workspace.launches.clear();
    // Passes the addresses straight to the launch, past the list's own filter. Of the three only
    // /p/kept.logicx is both a file URL and absolute; the launch still happens, with that one
    // document.
    controller->launchLogicPro({QUrl(QStringLiteral("file:--inject.logicx")),
                                QUrl(QStringLiteral("x:-psn_0_1")),
                                QUrl::fromLocalFile(QStringLiteral("/p/kept.logicx"))});
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].documents, QStringList{"/p/kept.logicx"});
}

TEST(RecentProjects, displayTitle_isTheLastComponentWithoutItsExtension)
{
    struct Case
    {
        const char *url;
        const char *title;
    };
    // Trailing slashes go first, however many, then the last component loses its final extension.
    // "Old%20Song.logicx//" becomes "Old%20Song.logicx" and then "Old Song". Cutting at the last
    // dot of the whole path would break "Music.d/Song".
    const Case cases[] = {
        {"file:///Music/Mix:Final.logicx", "Mix/Final"},
        {"file:///Music/Demo.take.logicx", "Demo.take"},
        {"file:///Music/Song.logicx/", "Song"}, // a project package: the URL of a folder
        {"file:///Music/Old%20Song.logicx//", "Old Song"},
        {"file:///Music/Plain/", "Plain"},
        {"file:///Music/Plain", "Plain"},
        {"file:///Music.d/Song", "Song"}, // the folder's extension is not the project's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(StatusBarController::displayTitle(QUrl(QString::fromLatin1(c.url))),
                  QString::fromUtf8(c.title));
    }
}

TEST_F(HelperFixture, recentSubmenu_namesAPackageProjectWhoseURLEndsInASlash)
{
    // The same slash rule as in displayTitle(), checked from the list file to the menu: the URL
    // must also come through the provider with its name intact.
    writeList("sfl4", {PlistValue(PlistDict{{QStringLiteral("URLString"),
                                             QStringLiteral("file:///nowhere/Big%20Mix.logicx/")}})});
    makeController();
    emit controller->recentSubmenu()->aboutToShow();
    EXPECT_EQ(menuTitles(controller->recentSubmenu()), QStringList{"Big Mix"});
}

TEST_F(HelperFixture, grantPanel_storesTheRecentFolderForEachChoice)
{
    const QString target = RecentAccessAuthorizer::targetDirectoryURL();
    // The panel opens at the parent, so a user may confirm that folder without stepping into the
    // target. Such a choice counts, but the grant stored is for the target itself.
    const QString shownFirst = QFileInfo(target).absolutePath();
    const QString unrelated = home() + "/Unrelated";
    struct Case
    {
        const char *name;
        std::optional<QString> choice;
        std::optional<QString> expectedGrant;
    };
    const Case cases[] = {
        {"the folder shown first", shownFirst, target},
        {"the recent folder itself", target, target},
        {"an unrelated folder", unrelated, std::nullopt},
        {"cancelled", std::nullopt, std::nullopt},
    };
    makeController();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the grant stored by the case before. Otherwise the unrelated and cancelled cases
        // would resolve the old bookmark and find the file still there.
        QFile::remove(exchange::applicationPreferencesFile());
        QDir().mkpath(target);
        QDir().mkpath(unrelated);
        auto &responder = testsupport::ModalResponder::current();
        responder.reset();
        // The folders the fake panel is given to offer. reset() above has to come first, or it
        // would wipe them along with the old requests.
        responder.panelEntries = {shownFirst, target, unrelated};
        // With no attempt queued the panel ends without a choice, which is how the cancelled case
        // is played.
        if (c.choice)
            responder.panelAttempts = {*c.choice};
        controller->grantAccess();
        ASSERT_EQ(responder.panels.size(), 1u);
        const modal::OpenPanelRequest &panel = responder.panels[0];
        EXPECT_EQ(panel.title, QStringLiteral("Grant Access to Logic Pro Recent Projects"));
        EXPECT_EQ(panel.message,
                  QStringLiteral("Please select the folder:\n~/.local/share/com.apple.sharedfilelist/"
                                 "com.apple.LSSharedFileList.ApplicationRecentDocuments"));
        EXPECT_EQ(panel.prompt, QStringLiteral("Grant Access"));
        EXPECT_EQ(panel.directory, shownFirst);
        EXPECT_FALSE(panel.canChooseFiles);
        EXPECT_TRUE(panel.canChooseDirectories);
        EXPECT_FALSE(panel.canCreateDirectories);
        EXPECT_EQ(RecentAccessAuthorizer::resolveBookmark(), c.expectedGrant);
        // A refused or cancelled choice must not even create the preferences file.
        EXPECT_EQ(QFileInfo::exists(exchange::applicationPreferencesFile()), c.expectedGrant.has_value());
    }
}

TEST_F(HelperFixture, saveBookmark_keepsEveryOtherEntryOfThePreferences)
{
    const QString folder = RecentAccessAuthorizer::targetDirectoryURL();
    QDir().mkpath(folder);
    // The values cover text, an integer, a boolean and a nested array with a fraction, so a type
    // lost while the file is rewritten shows up in the comparison below.
    const PlistDict before{
        {QStringLiteral("kLastSelectedTheme"), QStringLiteral("Neon")},
        {QStringLiteral("LogicProPath"), QStringLiteral("/Apps/Logic Pro X.app")},
        {QStringLiteral("Count"), qint64(3)},
        {QStringLiteral("Flag"), true},
        {QStringLiteral("Nested"), PlistDict{{QStringLiteral("a"), PlistArray{PlistValue(1.5)}}}}};
    writePreferences(before);
    ASSERT_TRUE(RecentAccessAuthorizer::saveBookmark(folder));
    PlistDict after = *plist::readDictionaryFile(exchange::applicationPreferencesFile());
    EXPECT_TRUE(after.value(QStringLiteral("RecentListBookmark")).isData());
    // Taking out the one new key must give back the old dictionary exactly.
    after.remove(QStringLiteral("RecentListBookmark"));
    EXPECT_EQ(after, before);

    // With no preferences file to start from, saving has to create one that holds the bookmark and
    // nothing else.
    QFile::remove(exchange::applicationPreferencesFile());
    ASSERT_TRUE(RecentAccessAuthorizer::saveBookmark(folder));
    const PlistDict created = *plist::readDictionaryFile(exchange::applicationPreferencesFile());
    EXPECT_EQ(created.size(), 1);
    EXPECT_TRUE(created.contains(QStringLiteral("RecentListBookmark")));

    QString error;
    // A folder that does not exist cannot be granted: the call fails with a reason, and the grant
    // saved before stays as it was.
    EXPECT_FALSE(RecentAccessAuthorizer::saveBookmark(home() + "/missing", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(*plist::readDictionaryFile(exchange::applicationPreferencesFile()), created);
}

// A grant that cannot be stored is reported as not saved, with the reason, never as saved.
TEST_F(HelperFixture, saveBookmark_whoseSettingsFileCannotBeWritten_saysSo)
{
    const QString folder = RecentAccessAuthorizer::targetDirectoryURL();
    QDir().mkpath(folder);
    // A folder with content where the settings file must go: no write can replace it, even as root.
    const QString settings = exchange::applicationPreferencesFile();
    QFile::remove(settings);
    ASSERT_TRUE(QDir().mkpath(settings + QStringLiteral("/occupied")));
    QString error;
    EXPECT_FALSE(RecentAccessAuthorizer::saveBookmark(folder, &error));
    // The message has to name the settings file, so the user can tell what could not be written.
    // The folder in its place must still be there afterwards.
    EXPECT_TRUE(error.contains(QFileInfo(settings).fileName())) << error.toStdString();
    EXPECT_TRUE(QFileInfo(settings).isDir());
}

TEST_F(HelperFixture, staleGrant_isUsedAndNotSavedAgain)
{
    const QString folder = RecentAccessAuthorizer::targetDirectoryURL();
    QDir().mkpath(folder);
    ASSERT_TRUE(RecentAccessAuthorizer::saveBookmark(folder));
    // Another folder takes the place (made before the old one goes, so it has another inode).
    QDir().mkpath(folder + ".new");
    ASSERT_TRUE(QDir().rename(folder, folder + ".old"));
    ASSERT_TRUE(QDir().rename(folder + ".new", folder));
    QFile preferences(exchange::applicationPreferencesFile());
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    // The raw bytes are kept, not the parsed entries, so that any later rewrite of the bookmark
    // would be noticed.
    const QByteArray stored = preferences.readAll();
    preferences.close();

    // The bookmark was made for the folder now called .old, yet it resolves to the path where the
    // new folder stands.
    EXPECT_EQ(RecentAccessAuthorizer::resolveBookmark(), folder);
    std::optional<QString> used;
    // Access is held for the length of the callback: the count is 1 inside and back to 0 after it.
    // A count left above 0 would mean a start without its matching stop.
    RecentAccessAuthorizer::withAccess([&](const QString &granted) {
        used = granted;
        EXPECT_EQ(bookmarks::securityScopedAccessCount(granted), 1);
        return std::optional(true);
    });
    EXPECT_EQ(used, folder);
    EXPECT_EQ(bookmarks::securityScopedAccessCount(folder), 0);
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    // Identical bytes show that neither resolving nor using the stale grant stored a fresh
    // bookmark.
    EXPECT_EQ(preferences.readAll(), stored);
}
