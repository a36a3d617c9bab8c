/*
 * Checks how the host application is found, how its version is recorded, and which settings are
 * taken over from its preferences. A search tries the saved path, then two standard names in the
 * applications folder, then an open panel; the bundle found is recorded and its path saved.
 * Utility and the user defaults are single shared objects, so cases that loop over rows clear what
 * the previous row left. Panels and alerts are answered by ModalResponder from entries queued
 * before the call.
 */
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "testsupport/hostfixture.h"
#include "testsupport/modalresponder.h"
#include "utility.h"
#include "workspace/urlopener.h"

#include <QDir>
#include <gtest/gtest.h>

using testsupport::makeHostBundle;
using testsupport::ModalResponder;

namespace {

QString apps()
{
    return standardpaths::applications();
}

// Forgets the recorded host and any queued answers before each test. The user defaults are not
// cleared here, so a test that runs several searches removes the keys itself.
class HostLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Utility::sharedInstance().resetForTesting();
        ModalResponder::current().reset();
        QDir().mkpath(apps());
    }
    Utility &utility = Utility::sharedInstance();
    UserDefaults &defaults = UserDefaults::standard();
};

} // namespace

// Asking whether a bundle is supported also records its version, which is what the getters report
// afterwards.
TEST_F(HostLocation, versionCodeIsCachedUntilANewVersionIsRecorded)
{
    EXPECT_EQ(utility.getLogicProversion(), 0); // nothing recorded: 0, not cached
    const QString v12 = makeHostBundle(apps(), "12.0");
    EXPECT_TRUE(utility.isSupportedLogicProVersion(v12));
    EXPECT_EQ(utility.getLogicProversion(), 32);
    EXPECT_EQ(utility.getLogicProVersionStr(), "12.0");
    EXPECT_EQ(utility.getLogicProBundleIdentifier(), "com.apple.logic10");

    // An old release is recorded and yet unsupported.
    const QString old = makeHostBundle(QDir::tempPath(), "10.4", {.bundleName = "Old.app"});
    EXPECT_FALSE(utility.isSupportedLogicProVersion(old));
    EXPECT_EQ(utility.getLogicProVersionStr(), "10.4");
    EXPECT_EQ(utility.getLogicProversion(), 0);
}

// A rejected bundle must not disturb what is recorded, so 11.0.1 and its code 30 have to outlast
// each of the three attempts.
TEST_F(HostLocation, bundlesThatAreNotAHostChangeNothing)
{
    const QString host = makeHostBundle(apps(), "11.0.1");
    ASSERT_TRUE(utility.isSupportedLogicProVersion(host));
    const QString other = makeHostBundle(QDir::tempPath(), "12.0.1",
                                         {.bundleName = "Other.app", .identifier = "com.example.other"});
    // Begins like a real version but goes on with path parts. It is refused as a whole and not cut
    // down to 12.0.
    const QString odd = makeHostBundle(QDir::tempPath(), "12.0/../../x", {.bundleName = "Odd.app"});
    for (const QString &path : {other, odd, QDir::tempPath() + "/Absent.app"}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(utility.isSupportedLogicProVersion(path));
        EXPECT_EQ(utility.getLogicProVersionStr(), "11.0.1");
        EXPECT_EQ(utility.getLogicProversion(), 30);
    }
}

// The first candidate that exists decides. If it is unsupported the panel opens, and later
// candidates are not tried even when they would do.
TEST_F(HostLocation, findsTheHostInOrder)
{
    struct Case
    {
        const char *name;
        const char *saved;    // version of a host at a saved path, or null
        const char *first;    // version at "Logic Pro.app", or null
        const char *second;   // version at "Logic Pro X.app", or null
        const char *expected; // "saved", "first", "second" or "panel"
    };
    // In the fourth row, for example, "Logic Pro.app" is 10.4 and "Logic Pro X.app" is a good
    // 12.0.1, yet the answer comes from the panel.
    const Case cases[] = {
        {"saved supported host wins", "12.0.1", "11.0.0", "10.7.8", "saved"},
        {"saved unsupported host opens the panel", "10.4", "12.0.1", nullptr, "panel"},
        {"first standard path", nullptr, "11.1.0", "10.7.8", "first"},
        {"unsupported first opens the panel", nullptr, "10.4", "12.0.1", "panel"},
        {"second standard path", nullptr, nullptr, "10.7.8", "second"},
        {"unsupported second opens the panel", nullptr, nullptr, "10.4", "panel"},
        {"nothing anywhere", nullptr, nullptr, nullptr, "panel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Bundles of the previous row have to go, as does the path its search saved; either would
        // otherwise be found first.
        QDir(apps()).removeRecursively();
        QDir().mkpath(apps());
        EXPECT_TRUE(defaults.remove("LogicProPath"));
        utility.resetForTesting();
        ModalResponder &ui = ModalResponder::current();
        ui.reset();

        const QString elsewhere = QDir::tempPath() + "/elsewhere";
        QString savedPath;
        if (c.saved) {
            savedPath = makeHostBundle(elsewhere, c.saved, {.bundleName = "Saved.app"});
            EXPECT_TRUE(defaults.setObject("LogicProPath", PlistValue(savedPath)));
        }
        if (c.first)
            makeHostBundle(apps(), c.first, {.bundleName = "Logic Pro.app"});
        if (c.second)
            makeHostBundle(apps(), c.second, {.bundleName = "Logic Pro X.app"});
        // Built for each row, so that a panel opened by mistake still returns a path and is caught
        // by the comparison and the panel count.
        const QString picked = makeHostBundle(elsewhere, "12.0.1", {.bundleName = "Picked.app"});
        ui.panelEntries = {picked};
        ui.panelAttempts = {picked};

        const auto found = utility.getLogicProPath();
        ASSERT_TRUE(found);
        const QString expected = QString(c.expected) == "saved"    ? savedPath
                                 : QString(c.expected) == "first"  ? apps() + "/Logic Pro.app"
                                 : QString(c.expected) == "second" ? apps() + "/Logic Pro X.app"
                                                                   : picked;
        EXPECT_EQ(*found, expected);
        EXPECT_EQ(ui.panels.size(), QString(c.expected) == "panel" ? 1u : 0u);
        // The path is saved whichever way it was found, so the next search starts with it.
        EXPECT_EQ(defaults.string("LogicProPath"), expected);
    }
}

// No panel answer is queued, so the search ends empty. Neither the path nor the seeded settings
// may be written then.
TEST_F(HostLocation, cancelledPanelFindsNothingAndWritesNothing)
{
    EXPECT_FALSE(utility.getLogicProPath());
    EXPECT_FALSE(defaults.hasStoredValue("LogicProPath"));
    EXPECT_FALSE(defaults.hasStoredValue("PianoRollColor"));
    ASSERT_EQ(ModalResponder::current().panels.size(), 1u);
    EXPECT_EQ(ModalResponder::current().panels[0].message, "Please select your Logic Pro application");
}

// Three outcomes in one panel: entries that cannot be chosen, one that can be chosen but is
// refused with an alert, and one that is accepted.
TEST_F(HostLocation, panelEnablesFoldersHostsAndCreatorStudioButRefusesCreatorStudio)
{
    const QString folder = apps() + "/Music Apps";
    QDir().mkpath(folder);
    const QString host = makeHostBundle(apps(), "12.0.1");
    const QString old = makeHostBundle(apps(), "10.4", {.bundleName = "Old.app"});
    const QString creator = makeHostBundle(
        apps(), "12.0.1", {.bundleName = "Creator.app", .identifier = "com.apple.mobilelogic"});
    const QString other =
        makeHostBundle(apps(), "1.0", {.bundleName = "Other.app", .identifier = "com.example.x"});

    std::vector<QString> opened;
    // Replaces the real opener, so the App Store page is noted down and not opened.
    workspace::setURLOpenerForTesting([&](const QString &url) {
        opened.push_back(url);
        return true;
    });
    ModalResponder &ui = ModalResponder::current();
    ui.panelEntries = {folder, host, old, creator, other};
    ui.panelAttempts = {old, creator, host}; // old is greyed out, creator refused, then the host
    ui.alertAnswers = {modal::kFirstButton}; // "View in App Store"

    const auto chosen = utility.browsePath();
    // Put back before the assertions, because the lambda refers to a local vector and a failing
    // ASSERT would leave it installed after that vector is gone.
    workspace::setURLOpenerForTesting({});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, host);
    // The unsupported release and the foreign application are missing from this list. Creator
    // Studio is on it, so that choosing it can lead to the explanation.
    EXPECT_EQ(ui.lastEnabledEntries, (QStringList{folder, host, creator}));
    // One alert for three attempts: the greyed-out bundle raises none, and neither does the
    // accepted host.
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].title, "Unsupported Selection");
    EXPECT_EQ(ui.alerts[0].firstButton, "View in App Store");
    EXPECT_EQ(ui.alerts[0].secondButton, "Close");
    EXPECT_TRUE(ui.alerts[0].informativeText.startsWith(
        "You’re currently using the Logic Pro Creator Studio version."));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].startsWith("https://apps.apple.com/"));
    EXPECT_EQ(utility.getLogicProVersionStr(), "12.0.1"); // the chosen bundle is recorded
}

// The bundle is refused whichever button is pressed; the button decides whether the store page
// opens.
TEST_F(HostLocation, closeOnTheCreatorStudioAlertOpensNothing)
{
    const QString creator = makeHostBundle(
        apps(), "12.0.1", {.bundleName = "Creator.app", .identifier = "com.apple.mobilelogic"});
    bool opened = false;
    workspace::setURLOpenerForTesting([&](const QString &) { return opened = true; });
    ModalResponder::current().alertAnswers = {modal::kSecondButton};
    EXPECT_FALSE(utility.panelValidateURL(creator));
    workspace::setURLOpenerForTesting({});
    EXPECT_FALSE(opened);
}

// Before start-up an examined bundle replaces the recorded version. After initialize the record is
// fixed, so looking at 10.7.8, though supported, must change neither the version nor the resource
// folders.
TEST_F(HostLocation, afterStartUpExaminingAnotherHostKeepsTheRecordedOne)
{
    makeHostBundle(apps(), "12.0.1");
    ASSERT_TRUE(utility.initialize());
    const QStringList tables = utility.backupResourceFolderPaths();
    const QString other = makeHostBundle(QDir::tempPath(), "10.7.8", {.bundleName = "Other.app"});
    const QString old = makeHostBundle(QDir::tempPath(), "10.4", {.bundleName = "Older.app"});
    EXPECT_TRUE(utility.isSupportedLogicProVersion(other)); // the answer still describes the bundle
    EXPECT_FALSE(utility.isSupportedLogicProVersion(old));
    EXPECT_EQ(utility.getLogicProVersionStr(), "12.0.1");
    EXPECT_EQ(utility.getLogicProversion(), 33);
    EXPECT_EQ(utility.backupResourceFolderPaths(), tables);
}

// The host's piano roll colour and grid settings are copied when no theme was selected yet or the
// last one was "Default". With another theme they fill in what is missing and leave existing
// values alone.
TEST_F(HostLocation, seedsPianoRollAndGridFromTheHostPreferences)
{
    struct Case
    {
        const char *name;
        const char *lastTheme; // null: first launch
        bool existing;         // the application already has both values
        bool seeded;
    };
    const Case cases[] = {
        {"first launch seeds even over existing values", nullptr, true, true},
        {"Default re-seeds every start", "Default", true, true},
        {"another theme keeps existing values", "Night", true, false},
        {"another theme seeds what is missing", "Night", false, true},
    };
    makeHostBundle(apps(), "11.0.0");
    // Two of the host's values are given, both unlike the fallbacks of 1 and true, so a seeded
    // result cannot be mistaken for a default. The other six grid entries have to come from
    // fallbacks.
    testsupport::writeHostPreferences(
        {{"PianoRollColor", PlistValue(3)}, {"TracksGridAutomatic", PlistValue(false)}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *key : {"kLastSelectedTheme", "PianoRollColor", "trackGridSettings", "LogicProPath"})
            EXPECT_TRUE(defaults.remove(key));
        if (c.lastTheme) {
            EXPECT_TRUE(defaults.setObject("kLastSelectedTheme", PlistValue(c.lastTheme)));
        }
        if (c.existing) {
            // The 7 and the key "mine" mark the application's own values; seeding replaces them
            // with 3 and a full grid of seven entries.
            EXPECT_TRUE(defaults.setObject("PianoRollColor", PlistValue(7)));
            EXPECT_TRUE(
                defaults.setObject("trackGridSettings", PlistValue(PlistDict{{"mine", PlistValue(true)}})));
        }
        utility.resetForTesting();
        ASSERT_TRUE(utility.getLogicProPath());
        const PlistDict grid = defaults.dictionary("trackGridSettings");
        if (!c.seeded) {
            EXPECT_EQ(defaults.integer("PianoRollColor"), 7);
            EXPECT_TRUE(grid.contains("mine"));
            continue;
        }
        EXPECT_EQ(defaults.integer("PianoRollColor"), 3);
        ASSERT_EQ(grid.size(), 7);
        EXPECT_EQ(grid.value("TracksGridAutomatic"), PlistValue(false));
        // The type is checked besides the value, since a flag stored as a number would be a
        // different plist entry.
        EXPECT_TRUE(grid.value("TracksGridAutomatic").isBool());
        EXPECT_EQ(grid.value("TracksBackgroundMode"), PlistValue(0));
        EXPECT_TRUE(grid.value("TracksBackgroundMode").isInteger());
        // The fallback is a float widened to double. That is not the double 0.18, and the
        // difference is larger than this comparison allows.
        EXPECT_DOUBLE_EQ(grid.value("TracksBackgroundCustomBrightness").toDouble(), double(0.18f));
        EXPECT_DOUBLE_EQ(grid.value("TracksGridHorizontalOpacity").toDouble(), double(0.3f));
        EXPECT_DOUBLE_EQ(grid.value("TracksGridVerticalOpacity").toDouble(), double(0.11f));
        EXPECT_EQ(grid.value("TracksGridHorizontalBlack"), PlistValue(true));
        EXPECT_EQ(grid.value("TracksGridVerticalBlack"), PlistValue(false));
    }
}

// A host without stored preferences still seeds both settings, with 1 for the piano roll and an
// automatic grid.
TEST_F(HostLocation, missingHostPreferencesGiveTheFallbacks)
{
    makeHostBundle(apps(), "12.0.1");
    ASSERT_TRUE(utility.getLogicProPath());
    EXPECT_EQ(defaults.object("PianoRollColor"), PlistValue(1));
    EXPECT_EQ(defaults.dictionary("trackGridSettings").value("TracksGridAutomatic"), PlistValue(true));
}

// The result is 1000 for the first button and 1001 for the second. An empty second title is passed
// on as empty.
TEST_F(HostLocation, alertsGoThroughTheModalInterface)
{
    ModalResponder &ui = ModalResponder::current();
    ui.alertAnswers = {modal::kSecondButton};
    EXPECT_EQ(utility.showAlert("Title", "OK", "Cancel", "Text"), 1001);
    EXPECT_EQ(utility.showAlert("Title", "OK", "", "Text"), 1000);
    ASSERT_EQ(ui.alerts.size(), 2u);
    EXPECT_TRUE(ui.alerts[1].secondButton.isEmpty());
}
