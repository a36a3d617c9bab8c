/*
 * Checks which folders, images and asset lists the shared Utility instance reports for a given
 * host release. Most tests build a host bundle of one version under the applications folder, have
 * the path tables built from it, and compare the results with paths spelled out in full. The
 * tables are parallel lists: one index means the same place in each of them, so index 3 is the
 * mixer everywhere. Cases sit in pairs on either side of a version limit. Further tests cover
 * repeated initialisation, a concurrent reader, default colours, image names and folder modes.
 */
#include "coreconstants.h"
#include "foundation/bundle.h"
#include "foundation/standardpaths.h"
#include "testsupport/hostfixture.h"
#include "utility.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Records the host at `version` and builds its tables, as start-up does.
Utility &startWithHost(const QString &version)
{
    Utility &u = Utility::sharedInstance();
    // The instance outlives each test, so it is reset before a new host is recorded. The order
    // below matters too: the tables depend on the host's path and version, so both are set before
    // initializeFrameworkInfo runs.
    u.resetForTesting();
    QDir().mkpath(standardpaths::applications());
    const QString host = testsupport::makeHostBundle(standardpaths::applications(), version);
    u.isSupportedLogicProVersion(host); // records it, supported or not
    u.setLogicProApplicationPath(host);
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    return u;
}

QString AS()
{
    return standardpaths::applicationSupport();
}

} // namespace

TEST(PathTables, placesArePresentByVersionCode)
{
    struct Case
    {
        int code;
        bool mixer, generative;
    };
    // The codes bracket both limits: place 3 appears between 16 and 17, place 4 between 28 and 29.
    // Places 0 to 2 are present throughout.
    for (const Case &c :
         {Case{16, false, false}, Case{17, true, false}, Case{28, true, false}, Case{29, true, true}}) {
        for (int i : {0, 1, 2})
            EXPECT_TRUE(Utility::isFrameworkValidForLPVersion(i, c.code));
        EXPECT_EQ(Utility::isFrameworkValidForLPVersion(3, c.code), c.mixer) << c.code;
        EXPECT_EQ(Utility::isFrameworkValidForLPVersion(4, c.code), c.generative) << c.code;
    }
    // The valid indexes end at 4, so 5 is refused however new the host is.
    EXPECT_FALSE(Utility::isFrameworkValidForLPVersion(5, 33));
}

TEST(PathTables, tablesOfAHost)
{
    Utility &u = startWithHost("10.7.8");
    // Taken from the instance, not rebuilt here, so the expected paths start from exactly what was
    // recorded.
    const QString H = u.logicProApplicationPath();
    const QString B = AS() + "/Tintora/Qorv/10.7.8";
    const QString P = Bundle::main().resourcePath();
    const QString fw = H + "/Contents/Frameworks/";
    const QString K = H + "/Contents/PlugIns/TintoraHelper.bundle";

    EXPECT_TRUE(QFileInfo(B).isDir()); // the backup root is created
    EXPECT_EQ(u.logicProFrameworkPaths(),
              (QStringList{fw + "MAResources.framework/Versions/A/Resources",
                           fw + "MAGUI.framework/Versions/A/Resources", K + "/Contents/Resources",
                           fw + "MAMixer.framework/Versions/A/Resources",
                           fw + "MAGenerativeInstrumentsUI.framework/Versions/A/Resources"}));
    // Differs from the table above at index 1 alone, where the images lie one level deeper, in
    // Base.lproj.
    EXPECT_EQ(u.logicProFrameworkImagesPaths(),
              (QStringList{fw + "MAResources.framework/Versions/A/Resources",
                           fw + "MAGUI.framework/Versions/A/Resources/Base.lproj", K + "/Contents/Resources",
                           fw + "MAMixer.framework/Versions/A/Resources",
                           fw + "MAGenerativeInstrumentsUI.framework/Versions/A/Resources"}));
    // Index 2 breaks the pattern: its asset list is kept under Application Support, not inside the
    // bundle that holds its resources.
    EXPECT_EQ(
        u.logicFrameworkAssetPlistPaths(),
        (QStringList{fw + "MAResources.framework/Versions/A/Resources/MAResourcesMapping.plist",
                     fw + "MAGUI.framework/Versions/A/Resources/MAGUIAssetMapping.plist",
                     AS() + "/Tintora/PluginHelper.plist",
                     fw + "MAMixer.framework/Versions/A/Resources/MAMixerAssetMapping.plist",
                     fw + "MAGenerativeInstrumentsUI.framework/Versions/A/Resources/NotAvailable.plist"}));
    // Four places are backed up below the folder of the host's release. Index 2 points into this
    // application's own resources instead, so it does not vary with the release.
    EXPECT_EQ(u.backupResourceFolderPaths(),
              (QStringList{B + "/Resources", B + "/MAGUIResources", P + "/PluginHelper",
                           B + "/MAMixerResources", B + "/MAGenerativeInstrumentsUI"}));
    EXPECT_EQ(u.backupImagesFolderPaths(),
              (QStringList{B + "/Resources", B + "/MAGUIResources/Base.lproj", P + "/PluginHelper",
                           B + "/MAMixerResources", B + "/MAGenerativeInstrumentsUI"}));
    EXPECT_EQ(u.backupAssetPlistPaths(), (QStringList{B + "/Resources/MAResourcesMapping.plist",
                                                      B + "/MAGUIResources/MAGUIAssetMapping.plist",
                                                      P + "/PluginHelper/PluginHelper.plist",
                                                      B + "/MAMixerResources/MAMixerAssetMapping.plist",
                                                      B + "/MAGenerativeInstrumentsUI/NotAvailable.plist"}));
    // The prefixes are not folder names: index 0 has none, and index 4 is shorter than its
    // framework's name.
    EXPECT_EQ(u.frameworkNamePrefixes(),
              (QStringList{"", "MAGUI", "AudioPlugin", "MAMixer", "MAGInstrumentsUI"}));
}

TEST(PathTables, mixerImagesAreInBaseLprojBelowCode25)
{
    struct Case
    {
        const char *version;
        bool base;
    };
    // These neighbouring releases lie on either side of the limit, so a limit moved by one release
    // fails one of the rows.
    for (const Case &c : {Case{"10.7.7", true}, Case{"10.7.8", false}}) {
        SCOPED_TRACE(c.version);
        Utility &u = startWithHost(c.version);
        EXPECT_EQ(u.logicProFrameworkImagesPaths()[3].endsWith(
                      "/MAMixer.framework/Versions/A/Resources/Base.lproj"),
                  c.base);
        // The backup has to mirror the live layout. If only one side had Base.lproj, an image
        // would be looked for at a level where its counterpart is not kept.
        EXPECT_EQ(u.backupImagesFolderPaths()[3].endsWith("/MAMixerResources/Base.lproj"), c.base);
    }
}

TEST(PathTables, bundleAndLoaderInstallPlacesByVersionCode)
{
    struct Case
    {
        const char *version;
        const char *bundleUnderHost; // null: under Application Support
        bool loader;
    };
    // The rows follow two moves. Between 11.0.1 and 11.1.0 the bundle goes into a subfolder of the
    // plug-ins. Between 12.0.0 and 12.0.1 it leaves the host altogether, and from there on a
    // loader path is reported as well.
    const Case cases[] = {
        {"11.0.1", "/Contents/PlugIns/TintoraHelper.bundle", false},
        {"11.1.0", "/Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle", false},
        {"12.0.0", "/Contents/PlugIns/MIDI Device Plug-ins/TintoraHelper.bundle", false},
        {"12.0.1", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        Utility &u = startWithHost(c.version);
        const QString expected = c.bundleUnderHost ? u.logicProApplicationPath() + c.bundleUnderHost
                                                   : AS() + "/Tintora/Helper/V1/TintoraHelper.bundle";
        EXPECT_EQ(u.getPluginHelperPath(), expected);
        const auto loader = u.getMixerHelperDylibPath();
        EXPECT_EQ(loader.has_value(), c.loader);
        if (loader) {
            EXPECT_EQ(*loader, AS() + "/Tintora/Helper/libbrevamod.so");
        }
        // Expected for every row, even where the bundle lies inside the host. The V1 folder is
        // checked after the loop, once the 12.0.1 row, whose bundle goes there, has run.
        EXPECT_TRUE(QFileInfo(AS() + "/Tintora/Helper").isDir());
    }
    EXPECT_TRUE(QFileInfo(AS() + "/Tintora/Helper/V1").isDir());
}

TEST(PathTables, applicationFolders)
{
    Utility &u = startWithHost("12.0.1");
    EXPECT_EQ(u.getThemeFolderPath(), AS() + "/Tintora/ThemesV3_0");
    EXPECT_TRUE(QFileInfo(u.getThemeFolderPath()).isDir());
    EXPECT_EQ(u.getCustomThemeBackupFolderPath(), AS() + "/Tintora/ThemesV3_0/CustomThemeBackup");
    EXPECT_TRUE(QFileInfo(u.getCustomThemeBackupFolderPath()).isDir());
    EXPECT_EQ(u.getStoreThemeFolderPath(), AS() + "/Tintora/StoreThemes");
    EXPECT_EQ(u.getPreferencePath(), standardpaths::preferences() + "/com.veltrosa.Tintora");
}

TEST(PathTables, separateBackupsPerHostRelease)
{
    // Kept as a string of its own, because the second start resets the same instance and builds
    // its tables anew.
    const QString a = startWithHost("11.0.0").backupResourceFolderPaths()[0];
    const QString b = startWithHost("12.0.1").backupResourceFolderPaths()[0];
    EXPECT_NE(a, b);
    EXPECT_TRUE(b.contains("/Tintora/Qorv/12.0.1/"));
}

namespace {

// Every path table, each as one readable line, to compare whole states.
std::vector<std::string> pathTables(const Utility &u)
{
    // Each line begins with the table's size, which tells apart lists that join to the same text:
    // an empty list gives "0: ", a list with one empty string gives "1: ".
    std::vector<std::string> lines;
    for (const QStringList &table :
         {u.logicProFrameworkPaths(), u.logicProFrameworkImagesPaths(), u.logicFrameworkAssetPlistPaths(),
          u.backupResourceFolderPaths(), u.backupImagesFolderPaths(), u.backupAssetPlistPaths(),
          u.frameworkNamePrefixes()})
        lines.push_back(QString::number(table.size()).append(": ").append(table.join(" | ")).toStdString());
    return lines;
}

} // namespace

TEST(PathTables, sameAsOnce_whenInitialisedTwice)
{
    Utility &u = startWithHost("11.0.0");
    const std::vector<std::string> once = pathTables(u);
    const std::optional<PlistDict> colours = u.defaultImageNodeColors();
    // Fixes the starting size, so that the comparison below means something: entries appended by a
    // second run would make ten, and empty tables would not pass as equal.
    ASSERT_EQ(u.frameworkNamePrefixes().size(), 5);

    // Called again without a reset in between, so the second run meets tables that are already
    // filled.
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    EXPECT_EQ(pathTables(u), once);
    EXPECT_EQ(u.defaultImageNodeColors(), colours);
}

TEST(PathTables, readerSeesWholeTables_whileAnotherThreadReinitialises)
{
    Utility &u = startWithHost("10.7.8");
    const std::vector<std::string> expected = pathTables(u);
    const QStringList paths = u.logicProFrameworkPaths();
    const QStringList prefixes = u.frameworkNamePrefixes();
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!done) {
            // The shared pointer keeps this set of tables alive while the other thread puts a new
            // one in place, so both sizes are read from one build.
            const std::shared_ptr<const Utility::Tables> snapshot = u.tables();
            if (snapshot->frameworkNamePrefixes.size() != 5 || snapshot->backupAssetPlistPaths.size() != 5)
                ++torn;
            // The two getters may be served from different builds. That does no harm here, since
            // every build is for the same host and gives equal values; any difference means a
            // half-built table was seen.
            if (u.logicProFrameworkPaths() != paths || u.frameworkNamePrefixes() != prefixes)
                ++torn;
        }
    });
    for (int i = 0; i < 200; ++i) {
        u.initializeFrameworkInfo();
        u.initDefaultImageNodeColors();
    }
    // Must come before the join, as the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(pathTables(u), expected);
}

TEST(DefaultNodeColours, byVersionCode)
{
    EXPECT_FALSE(startWithHost("10.4").defaultImageNodeColors().has_value()); // below 10: none

    // Old hosts get a small table of two entries in place of the shipped one. Its keys are long
    // colon-separated asset paths, unlike the dotted key used further down.
    const auto old = startWithHost("10.6.3").defaultImageNodeColors();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->size(), 2);
    EXPECT_EQ(
        old->value(
            "AssetSets:Windows:Mixer:channel strip Components:Fader:Level Indicators - Vu meter:vu meter "
            "background"),
        PlistValue("sRGBColor:{0,0,0,35}"));

    // Above 16 the shipped table is used; above 26 one entry is forced.
    const QString forced = "AudioPlugin.InputInstButtonDimTitleColor";
    // The two releases lie on either side of the limit of 26, so the entry is missing for the
    // first and has the forced value for the second.
    EXPECT_FALSE(startWithHost("10.7.9").defaultImageNodeColors()->contains(forced));
    EXPECT_EQ(startWithHost("10.8").defaultImageNodeColors()->value(forced),
              PlistValue("sRGBColor:{150,230,150,100}"));
}

TEST(CustomImages, thirtySixNamesInOrder)
{
    const QStringList names = core::customImageNames();
    // The total is 16 alternate names, 16 active names and 4 instrument inputs. Within each group
    // a plain name sits at an even index and its @2x variant follows, so the active group starts
    // at 16 and ends at 31.
    ASSERT_EQ(names.size(), 36);
    EXPECT_EQ(names[0], "mute_button_segmented_matte_alternate_sm.tif");
    EXPECT_EQ(names[1], "mute_button_segmented_matte_alternate_sm@2x.tif");
    EXPECT_EQ(names[2], "solo_button_segmented_matte_alternate_sm.tif");
    EXPECT_EQ(names[15], "hide_button_segmented_matte_alternate_sm@2x.tif");
    EXPECT_EQ(names[16], "mute_button_segmented_matte_active_sm.tif");
    EXPECT_EQ(names[31], "hide_button_segmented_matte_active_sm@2x.tif");
    // The last four share two file names, so the framework in front of the colon is what tells
    // them apart.
    EXPECT_EQ(names.mid(32), (QStringList{"MAMixer:mixer_insert_instrument_input.tif",
                                          "MAMixer:mixer_insert_instrument_input@2x.tif",
                                          "MAGUI:mixer_insert_instrument_input.tif",
                                          "MAGUI:mixer_insert_instrument_input@2x.tif"}));
    EXPECT_EQ(Utility::sharedInstance().customImagesCollection(), names);
}

TEST(PathTables, applicationFoldersAre0755_underAGroupWritableUmask)
{
    // The loader refuses bundles below a folder others may write; umask 002 must not give 0775.
    QDir(AS() + "/Tintora/Helper").removeRecursively();
    // Both folders must be gone first: creating a folder that exists leaves its mode alone, and
    // the test would then measure an earlier run.
    QDir(AS() + "/Tintora/Qorv/12.0.1").removeRecursively();
    const mode_t saved = ::umask(002);
    Utility &u = startWithHost("12.0.1");
    // Asked for while the umask is still 002, so that folders created by this call are covered
    // too. The umask belongs to the whole process and is put back straight after.
    const QString helper = u.getPluginHelperPath();
    ::umask(saved);
    EXPECT_TRUE(helper.startsWith(AS() + "/Tintora/Helper/V1/"));
    for (const QString &folder :
         {AS() + "/Tintora/Helper", AS() + "/Tintora/Helper/V1", AS() + "/Tintora/Qorv/12.0.1"}) {
        SCOPED_TRACE(folder.toStdString());
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // The mask drops the file type but keeps the set-id and sticky bits, so a stray one of
        // those would fail the comparison as well.
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
}
