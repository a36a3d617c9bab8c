/*
 * Checks how the separate asset lists of a host are joined into one dictionary and written back
 * part by part. Most tests point the app at a scratch bundle, record a host of some version, put
 * small plists in place and then call GetAssetDictionary or UpdateAssetDictionary. The scratch
 * bundle has to be set up before the lists are written, because the default plug-in settings go
 * into its resources folder. Version differences, the list of supported versions, locked files and
 * default colours are covered as well.
 */
#include "common/exchangepaths.h"
#include "foundation/fileflags.h"
#include "testsupport/portingfixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

PlistDict colors(const char *name, const char *value)
{
    return PlistDict{{"Colors", PlistValue(PlistDict{{name, PlistValue(value)}})}};
}

// Asset lists for every place of the recorded host, and the default bundle settings.
void writeAssetLists(Utility &u, const QString &resources, bool withGeneratedPart = true)
{
    // Index 0 is the root list, 1 becomes MAGUI, 3 MAMixer and 4 MAGInstrumentsUI. Index 2, the
    // AudioPlugin part, is not written here because its content starts from the default file in
    // the resources folder. Each part gets a colour of its own, so a value found later tells which
    // file it came from.
    const QStringList live = u.logicFrameworkAssetPlistPaths();
    writePlist(
        live[0],
        PlistDict{
            {"AssetSets",
             PlistValue(PlistDict{
                 {"Colors",
                  PlistValue(PlistDict{
                      {"GlobalTracks",
                       PlistValue(PlistDict{{"Inspector_BG", PlistValue("sRGBColor:{1,2,3,100}")}})}})}})},
            {"Version", PlistValue(3)}});
    writePlist(live[1], colors("Window", "sRGBColor:{5,5,5,100}"));
    // Parts whose folder the recorded version lacks are skipped, so the set of files written
    // depends on the host.
    if (QDir(QFileInfo(live[3]).path()).exists())
        writePlist(live[3], colors("Strip", "sRGBColor:{6,6,6,100}"));
    if (withGeneratedPart && QDir(QFileInfo(live[4]).path()).exists())
        writePlist(live[4], colors("GI", "sRGBColor:{8,8,8,100}"));
    // The version list is empty here, so whatever a test later finds in it was added by an apply.
    writePlist(resources + "/PluginHelper/PluginHelper.plist",
               PlistDict{{"auxStripBackgroundColor", PlistValue("sRGBColor:{7,7,7,100}")},
                         {"supportedVersions", PlistValue(PlistArray{})}});
}

} // namespace

TEST(AssetDictionary, combinesThePartsOfTheHost)
{
    const QString resources = useScratchBundle();
    Utility &u = startWithHost("12.0.1");
    writeAssetLists(u, resources);
    // A PluginHelper.plist of an earlier apply is never read: the bundle part starts from the default.
    writePlist(exchange::pluginHelperFile(),
               PlistDict{{"auxStripBackgroundColor", PlistValue("sRGBColor:{9,9,9,100}")}});

    const auto d = u.GetAssetDictionary();
    ASSERT_TRUE(d);
    // The root's keys stay at the top level, while each other part sits under its own name.
    // Comparing lists checks the order too, so a new part has to be added here in its place.
    EXPECT_EQ(d->keys(),
              (QStringList{"AssetSets", "Version", "MAGUI", "AudioPlugin", "MAMixer", "MAGInstrumentsUI"}));
    EXPECT_EQ(u.objectAtKeyPath("AudioPlugin.auxStripBackgroundColor", *d),
              PlistValue("sRGBColor:{7,7,7,100}"));
    EXPECT_EQ(u.objectAtKeyPath("MAGInstrumentsUI.Colors.GI", *d), PlistValue("sRGBColor:{8,8,8,100}"));
}

TEST(AssetDictionary, generativePartOnlyWithItsFileAndFromCode29)
{
    const QString resources = useScratchBundle();
    Utility &u = startWithHost("12.0.1");
    writeAssetLists(u, resources, false);
    // The host is new enough, so it is the missing file alone that keeps the part out.
    EXPECT_FALSE(u.GetAssetDictionary()->contains("MAGInstrumentsUI"));
    Utility &older = startWithHost("10.8.1");
    writeAssetLists(older, resources);
    EXPECT_FALSE(older.GetAssetDictionary()->contains("MAGInstrumentsUI"));
}

TEST(AssetDictionary, unreadableRootGivesNoDictionary)
{
    useScratchBundle();
    Utility &u = startWithHost("12.0.1");
    // No list has been written, so there is no root to read. Both calls must give no value rather
    // than an empty dictionary, which a caller could take for a host without colours.
    EXPECT_FALSE(u.GetAssetDictionary());
    EXPECT_FALSE(u.GetBackupAssetDictionary());
}

TEST(AssetDictionary, inspectorBackgroundIsForcedFromCode17)
{
    const QString resources = useScratchBundle();
    struct Case
    {
        const char *version;
        bool removeGlobalTracks;
        const char *expected;
    };
    const Case cases[] = {
        {"10.6.3", false, "sRGBColor:{1,2,3,100}"},
        {"10.7.0", false, "sRGBColor:{97,97,97,100}"},
        {"10.7.0", true, "sRGBColor:{97,97,97,100}"}, // the missing parent is created
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        Utility &u = startWithHost(c.version);
        writeAssetLists(u, resources);
        if (c.removeGlobalTracks) {
            // Replaces the root just written by one without GlobalTracks, so the forced colour has
            // no parent to go into.
            writePlist(u.logicFrameworkAssetPlistPaths()[0],
                       PlistDict{{"AssetSets", PlistValue(PlistDict{{"Colors", PlistValue(PlistDict{})}})}});
        }
        const auto d = u.GetAssetDictionary();
        ASSERT_TRUE(d);
        // The path starts at Colors although the file holds it below AssetSets, so objectAtKeyPath
        // has to find it without that prefix.
        EXPECT_EQ(u.objectAtKeyPath("Colors.GlobalTracks.Inspector_BG", *d), PlistValue(c.expected));
    }
}

TEST(AssetDictionary, writtenBackPartByPartWithTheRootHoldingAssetSetsOnly)
{
    const QString resources = useScratchBundle();
    Utility &u = startWithHost("10.8.1");
    writeAssetLists(u, resources);
    PlistDict d = *u.GetAssetDictionary();
    // Neither Extra nor the Version read from the root may reach the root file again. New is added
    // through a reference into the dictionary, so it changes d itself and must turn up in the
    // MAGUI file.
    d.insert("Extra", PlistValue(1));
    d.find("MAGUI")->dict().insert("New", PlistValue(true));
    ASSERT_TRUE(u.UpdateAssetDictionary(d));

    const QStringList live = u.logicFrameworkAssetPlistPaths();
    EXPECT_EQ(readPlist(live[0]).keys(), QStringList{"AssetSets"});
    EXPECT_EQ(readPlist(live[1]).value("New"), PlistValue(true));
    EXPECT_EQ(readPlist(live[2]).value("auxStripBackgroundColor"), PlistValue("sRGBColor:{7,7,7,100}"));
    EXPECT_EQ(readPlist(live[3]), d.value("MAMixer").toDict());
    // No temporary file is left beside a host file.
    EXPECT_EQ(
        QDir(QFileInfo(live[1]).path()).entryList(QDir::Files | QDir::Hidden).filter(".tintora-tmp").size(),
        0);
}

TEST(AssetDictionary, supportedVersionsGrowPerHostWithoutDuplicates)
{
    const QString resources = useScratchBundle();
    // The repeated 10.8.1 must be listed once. The default file is written again with an empty
    // list in each round, so the earlier versions can only come from the settings file the
    // previous apply left.
    for (const char *version : {"10.8.1", "10.8.1", "11.0.1"}) {
        Utility &u = startWithHost(version);
        writeAssetLists(u, resources);
        ASSERT_TRUE(u.UpdateAssetDictionary(*u.GetAssetDictionary()));
    }
    EXPECT_EQ(readPlist(exchange::pluginHelperFile()).value("supportedVersions"),
              PlistValue(PlistArray{PlistValue("10.8.1"), PlistValue("11.0.1")}));

    // A default file without the key: each apply lists only its own host.
    writePlist(resources + "/PluginHelper/PluginHelper.plist", PlistDict{{"x", PlistValue(1)}});
    Utility &u = startWithHost("12.0.1");
    // Passes just the AudioPlugin part, so an update also has to succeed when the other parts are
    // absent. The settings file still lists two versions at this point, and they must be gone
    // afterwards.
    ASSERT_TRUE(u.UpdateAssetDictionary(
        PlistDict{{"AudioPlugin", PlistValue(readPlist(resources + "/PluginHelper/PluginHelper.plist"))}}));
    EXPECT_EQ(readPlist(exchange::pluginHelperFile()).value("supportedVersions"),
              PlistValue(PlistArray{PlistValue("12.0.1")}));
}

TEST(AssetDictionary, immutableHostFilesAreStillWritten)
{
    const QString resources = useScratchBundle();
    Utility &u = startWithHost("12.0.1");
    writeAssetLists(u, resources);
    const QString gui = u.logicFrameworkAssetPlistPaths()[1];
    // Without the flag the write would succeed anyway and the test would prove nothing, so it is
    // skipped rather than passed.
    if (!fileflags::setImmutable(gui, true))
        GTEST_SKIP() << "the file system or the user cannot set the immutable flag";
    PlistDict d = *u.GetAssetDictionary();
    d.find("MAGUI")->dict().insert("New", PlistValue(1));
    ASSERT_TRUE(u.UpdateAssetDictionary(d));
    EXPECT_EQ(readPlist(gui).value("New"), PlistValue(1));
}

TEST(AssetDictionary, defaultColourOfANode)
{
    useScratchBundle();
    Utility &u = startWithHost("10.6.3");
    // Node paths are separated by colons, and the names between them may hold spaces and signs
    // such as &. This test writes no asset list, so the colour does not depend on one. An unknown
    // path gives no value instead of a fallback colour.
    EXPECT_EQ(u.defaultColorForNode("AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob & "
                                    "background:Volume Meter Background"),
              QStringLiteral("sRGBColor:{0,0,0,35}"));
    EXPECT_FALSE(u.defaultColorForNode("Nothing"));
}
