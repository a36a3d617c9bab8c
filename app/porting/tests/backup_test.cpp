#include "portingfixture.h"

#include "common/exchangepaths.h"
#include "foundation/fileflags.h"
#include "foundation/userdefaults.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A few shipped files per place, as a host release carries them.
void shipHostFiles(Utility &u)
{
    const QStringList images = u.logicProFrameworkImagesPaths();
    const QStringList lists = u.logicFrameworkAssetPlistPaths();
    for (int i : {0, 1, 3, 4}) {
        if (!Utility::isFrameworkValidForLPVersion(i, u.getLogicProversion()))
            continue;
        writeFile(images[i] + "/shipped.tif", "tif-" + QByteArray::number(i));
        writeFile(images[i] + "/shipped.png", "png-" + QByteArray::number(i));
        writeFile(images[i] + "/Shipped.PNG", "PNG-" + QByteArray::number(i));
        if (i != 4)
            writePlist(lists[i], PlistDict{{"Part", PlistValue(i)}});
    }
    writeFile(images[0] + "/Assets.car", "car-0");
    writeFile(images[0] + "/mixer_insert_audio_brackets.tif", "host's own");
}

} // namespace

TEST(Backup, firstRunCopiesWholeFrameworksLeavingOutTintorasOwnFiles)
{
    Utility &u = startWithHost("10.7.8");
    shipHostFiles(u);
    const QString liveImages0 = u.logicProFrameworkImagesPaths()[0];
    writeFile(liveImages0 + "/mute_button_segmented_matte_active_sm.tif", "custom");
    writeFile(liveImages0 + "/mixer_insert_audio_3.tif", "group");
    writeFile(liveImages0 + "/mixer_insert_audio_12@2x.tif", "group");
    writeFile(liveImages0 + "/.MAResourcesMapping.plist.tintora-tmp-abc123", "half");
    writeFile(u.logicProFrameworkImagesPaths()[3] + "/mixer_insert_instrument_input.tif", "custom");

    u.CreateBackup();
    const QStringList backup = u.backupImagesFolderPaths();
    EXPECT_EQ(readFile(backup[0] + "/shipped.tif"), "tif-0");
    EXPECT_EQ(readFile(backup[0] + "/mixer_insert_audio_brackets.tif"), "host's own");
    EXPECT_EQ(readFile(u.backupAssetPlistPaths()[1]), readFile(u.logicFrameworkAssetPlistPaths()[1]));
    EXPECT_EQ(readFile(backup[1] + "/shipped.png"), "png-1"); // MAGUI's Base.lproj came with the framework
    for (const QString &own : {backup[0] + "/mute_button_segmented_matte_active_sm.tif", backup[0] + "/mixer_insert_audio_3.tif",
                               backup[0] + "/mixer_insert_audio_12@2x.tif",
                               backup[0] + "/.MAResourcesMapping.plist.tintora-tmp-abc123",
                               backup[3] + "/mixer_insert_instrument_input.tif"})
        EXPECT_FALSE(QFileInfo::exists(own)) << own.toStdString();
    // The bundle's place is never backed up: its copy is the application's own.
    EXPECT_FALSE(QFileInfo::exists(u.backupResourceFolderPaths()[2] + "/shipped.tif"));
}

TEST(Backup, laterRunsFillOnlyWhatIsMissingAndNeverOverwrite)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    u.CreateBackup();
    const QString images0 = u.logicProFrameworkImagesPaths()[0];
    const QString backup0 = u.backupImagesFolderPaths()[0];
    writeFile(images0 + "/shipped.tif", "changed by an apply");
    writeFile(images0 + "/new.png", "new");
    QFile::remove(backup0 + "/shipped.png");
    QFile::remove(u.backupAssetPlistPaths()[1]);

    u.CreateBackup();
    EXPECT_EQ(readFile(backup0 + "/shipped.tif"), "tif-0");
    EXPECT_EQ(readFile(backup0 + "/new.png"), "new");
    EXPECT_EQ(readFile(backup0 + "/shipped.png"), "png-0");
    EXPECT_TRUE(QFileInfo::exists(u.backupAssetPlistPaths()[1]));
}

TEST(Restore, putsBackRestorableKindsOnlyAndDeletesCustomImages)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    u.CreateBackup();
    const QStringList live = u.logicProFrameworkImagesPaths();
    for (int i : {0, 1, 3, 4}) {
        writeFile(live[i] + "/shipped.tif", "themed");
        writeFile(live[i] + "/Shipped.PNG", "themed");
    }
    writeFile(live[0] + "/Assets.car", "themed");
    writePlist(u.logicFrameworkAssetPlistPaths()[1], PlistDict{{"Themed", PlistValue(true)}});
    writeFile(live[0] + "/mute_button_segmented_matte_alternate_sm.tif", "custom");
    writeFile(live[3] + "/mixer_insert_instrument_input@2x.tif", "custom");
    if (!fileflags::setImmutable(live[1] + "/shipped.tif", true))
        qWarning("immutable flag not available here");

    u.RestoreLogicState();
    u.removeCustomImages();
    for (int i : {0, 1, 3, 4}) {
        EXPECT_EQ(readFile(live[i] + "/shipped.tif"), "tif-" + QByteArray::number(i)) << i;
        EXPECT_EQ(readFile(live[i] + "/Shipped.PNG"), "themed") << i; // upper-case kinds are not restored
    }
    EXPECT_EQ(readFile(live[0] + "/Assets.car"), "car-0");
    EXPECT_EQ(readPlist(u.logicFrameworkAssetPlistPaths()[1]).value("Part"), PlistValue(1));
    EXPECT_FALSE(QFileInfo::exists(live[0] + "/mute_button_segmented_matte_alternate_sm.tif"));
    EXPECT_FALSE(QFileInfo::exists(live[3] + "/mixer_insert_instrument_input@2x.tif"));
}

TEST(Restore, bundleSettingsForgetThisHostAndGoWithTheLast)
{
    struct Case
    {
        PlistValue versions;
        bool kept;
    };
    const Case cases[] = {
        {PlistValue(PlistArray{PlistValue("10.8.1"), PlistValue("11.0.1")}), true},
        {PlistValue(PlistArray{PlistValue("11.0.1")}), false},
        {PlistValue(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.versions.debugText().toStdString());
        Utility &u = startWithHost("11.0.1");
        QDir().mkpath(u.backupResourceFolderPaths()[2]);
        PlistDict settings{{"x", PlistValue(1)}};
        if (!c.versions.isNull())
            settings.insert("supportedVersions", c.versions);
        writePlist(exchange::pluginHelperFile(), settings);
        u.RestoreLogicState();
        EXPECT_EQ(QFileInfo::exists(exchange::pluginHelperFile()), c.kept);
        if (c.kept) {
            EXPECT_EQ(readPlist(exchange::pluginHelperFile()).value("supportedVersions"),
                      PlistValue(PlistArray{PlistValue("10.8.1")}));
        }
    }
}

TEST(Restore, failedWriteLeavesTheOldFileWhole)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    u.CreateBackup();
    const QString live = u.logicProFrameworkImagesPaths()[0] + "/shipped.tif";
    writeFile(u.backupImagesFolderPaths()[0] + "/shipped.tif", QByteArray(64 * 1024, 'b'));
    writeFile(live, "themed");
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    u.RestoreLogicState();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(readFile(live), "themed");
}

TEST(Restore, gridPreferencesGoBackToTheUsersSavedValues)
{
    Utility &u = startWithHost("12.0.1");
    testsupport::writeHostPreferences({{"TracksBackgroundMode", PlistValue("1")}, {"Other", PlistValue(5)}});
    UserDefaults::standard().setObject("PianoRollColor", PlistValue(2));
    UserDefaults::standard().setObject(
        "trackGridSettings", PlistValue(PlistDict{{"TracksBackgroundMode", PlistValue(2)},
                                                  {"TracksGridAutomatic", PlistValue(false)},
                                                  {"arrangeWorkspaceDarkColor", PlistValue("sRGBColor:{1,1,1,100}")}}));
    u.RestoreLogicState();
    const PlistDict host = readPlist(standardpaths::preferencesFile("com.apple.logic10"));
    EXPECT_EQ(host.value("PianoRollColor"), PlistValue(2));
    EXPECT_EQ(host.value("TracksBackgroundMode"), PlistValue(2));
    EXPECT_EQ(host.value("TracksGridAutomatic"), PlistValue(false));
    EXPECT_EQ(host.value("Other"), PlistValue(5));
    EXPECT_FALSE(host.contains("arrangeWorkspaceDarkColor"));
}

TEST(ImagePaths, byPartAndVersionCode)
{
    Utility &u = startWithHost("10.6.3");
    EXPECT_FALSE(u.GetBackupImagePathForName("MAMixer:mixer_insert_instrument_input.tif"));
    EXPECT_FALSE(u.GetResourceImagePathForName("MAMixer:mixer_insert_instrument_input.tif"));
    EXPECT_FALSE(u.GetResourceImagePathForName("Nowhere:x.tif"));
    EXPECT_EQ(*u.GetResourceImagePathForName("MAGUI:a.tif"), u.logicProFrameworkImagesPaths()[1] + "/a.tif");
    EXPECT_EQ(*u.GetBackupImagePathForName("a.tif"), u.backupImagesFolderPaths()[0] + "/a.tif");

    Utility &v = startWithHost("10.7.0");
    EXPECT_EQ(*v.GetResourceImagePathForName("MAMixer:mixer_insert_instrument_input.tif"),
              v.logicProFrameworkImagesPaths()[3] + "/mixer_insert_instrument_input.tif");
    EXPECT_TRUE(v.isCustomImage("MAMixer:mixer_insert_instrument_input.tif"));
    EXPECT_FALSE(v.isCustomImage("mixer_insert_instrument_input.tif"));
}

TEST(ImagePaths, applicationCopiesPreferNewerFolders)
{
    const QString resources = useScratchBundle();
    const QString images = resources + "/Images/";
    writeFile(images + "11.0/both.tif", "11");
    writeFile(images + "10.7.8/both.tif", "1078");
    writeFile(images + "10.7.8/mid.tif", "1078");
    struct Case
    {
        const char *version, *name, *expected;
    };
    const Case cases[] = {
        {"11.0.1", "both.tif", "11.0/both.tif"},   {"11.0.1", "mid.tif", "10.7.8/mid.tif"},
        {"11.0.1", "none.tif", "10.7/none.tif"},   {"10.7.5", "both.tif", "10.7/both.tif"},
        {"10.6.2", "both.tif", "10.3/both.tif"},   {"10.6.2", "MAMixer:a:b.tif", "10.3/MAMixer/a/b.tif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.name);
        Utility &u = startWithHost(c.version);
        EXPECT_EQ(u.GetImageResourcePath(c.name), images + c.expected);
    }
    EXPECT_FALSE(startWithHost("12.0.1").GetImageResourcePath("Nowhere:x.tif"));
}
