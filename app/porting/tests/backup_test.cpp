#include "assetcatalog/assetstorage.h"
#include "common/exchangepaths.h"
#include "foundation/fileflags.h"
#include "foundation/userdefaults.h"
#include "imagefile.h"
#include "testsupport/portingfixture.h"

#include <QFile>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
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

// Small real images and catalogues, distinct per seed: the backup reads these kinds whole.
QByteArray imageBytes(imagefile::Type type, int seed, int side = 2)
{
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(QColor(seed * 40 % 256, 10, 20, 255));
    imagefile::File file;
    file.type = type;
    file.frames.push_back({image, {}});
    return imagefile::encode(file).value();
}

QByteArray catalogueBytes(int seed)
{
    auto storage = AssetStorage::create(QDir::tempPath() + "/unused.car");
    auto tree = storage->createTree("RENDITIONS");
    tree->setValue("seed", QByteArray::number(seed));
    tree->close();
    return storage->serialize();
}

QByteArray shipped(const char *kind, int i)
{
    const QByteArray k(kind);
    if (k == "tif")
        return imageBytes(imagefile::Type::Tiff, i);
    if (k == "png")
        return imageBytes(imagefile::Type::Png, i);
    if (k == "car")
        return catalogueBytes(i);
    return k + "-" + QByteArray::number(i);
}

// A few shipped files per place, as a host release carries them.
void shipHostFiles(Utility &u)
{
    // Each test starts without a backup: another test may have backed up this version already.
    QDir(QFileInfo(u.backupResourceFolderPaths()[0]).absolutePath()).removeRecursively();
    const QStringList images = u.logicProFrameworkImagesPaths();
    const QStringList lists = u.logicFrameworkAssetPlistPaths();
    for (int i : {0, 1, 3, 4}) {
        if (!Utility::isFrameworkValidForLPVersion(i, u.getLogicProversion()))
            continue;
        writeFile(images[i] + "/shipped.tif", shipped("tif", i));
        writeFile(images[i] + "/shipped.png", shipped("png", i));
        writeFile(images[i] + "/Shipped.PNG", "PNG-" + QByteArray::number(i));
        if (i != 4)
            writePlist(lists[i], PlistDict{{"Part", PlistValue(i)}});
    }
    writeFile(images[0] + "/Assets.car", shipped("car", 0));
    writeFile(images[0] + "/mixer_insert_audio_brackets.tif", shipped("tif", 9));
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

    ASSERT_TRUE(u.CreateBackup());
    const QStringList backup = u.backupImagesFolderPaths();
    EXPECT_EQ(readFile(backup[0] + "/shipped.tif"), shipped("tif", 0));
    EXPECT_EQ(readFile(backup[0] + "/mixer_insert_audio_brackets.tif"), shipped("tif", 9));
    EXPECT_EQ(readFile(u.backupAssetPlistPaths()[1]), readFile(u.logicFrameworkAssetPlistPaths()[1]));
    EXPECT_EQ(readFile(backup[1] + "/shipped.png"),
              shipped("png", 1)); // MAGUI's Base.lproj came with the framework
    for (const QString &own :
         {backup[0] + "/mute_button_segmented_matte_active_sm.tif", backup[0] + "/mixer_insert_audio_3.tif",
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
    ASSERT_TRUE(u.CreateBackup());
    const QString images0 = u.logicProFrameworkImagesPaths()[0];
    const QString backup0 = u.backupImagesFolderPaths()[0];
    writeFile(images0 + "/shipped.tif", "changed by an apply");
    writeFile(images0 + "/new.png", shipped("png", 5));
    QFile::remove(backup0 + "/shipped.png");
    QFile::remove(u.backupAssetPlistPaths()[1]);
    // The same inside a folder of the image folder, and a folder that is new altogether.
    ASSERT_TRUE(QDir().mkpath(images0 + "/Nested") && QDir().mkpath(backup0 + "/Nested"));
    writeFile(images0 + "/Nested/kept.tif", shipped("tif", 1));
    writeFile(backup0 + "/Nested/kept.tif", shipped("tif", 2));
    writeFile(images0 + "/Nested/new.tif", shipped("tif", 3));
    writeFile(images0 + "/Nested/mixer_insert_audio_4.tif", shipped("tif", 4));
    writeFile(images0 + "/Fresh/inside.png", shipped("png", 6));

    ASSERT_TRUE(u.CreateBackup());
    EXPECT_EQ(readFile(backup0 + "/shipped.tif"), shipped("tif", 0));
    EXPECT_EQ(readFile(backup0 + "/new.png"), shipped("png", 5));
    EXPECT_EQ(readFile(backup0 + "/shipped.png"), shipped("png", 0));
    EXPECT_TRUE(QFileInfo::exists(u.backupAssetPlistPaths()[1]));
    EXPECT_EQ(readFile(backup0 + "/Nested/kept.tif"), shipped("tif", 2)); // never overwritten
    EXPECT_EQ(readFile(backup0 + "/Nested/new.tif"), shipped("tif", 3));
    EXPECT_FALSE(QFileInfo::exists(backup0 + "/Nested/mixer_insert_audio_4.tif")); // Tintora's own
    EXPECT_EQ(readFile(backup0 + "/Fresh/inside.png"), shipped("png", 6));
}

TEST(Restore, putsBackRestorableKindsOnlyAndDeletesCustomImages)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    ASSERT_TRUE(u.CreateBackup());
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

    EXPECT_TRUE(u.RestoreLogicState());
    EXPECT_TRUE(u.removeCustomImages());
    for (int i : {0, 1, 3, 4}) {
        EXPECT_EQ(readFile(live[i] + "/shipped.tif"), shipped("tif", i)) << i;
        EXPECT_EQ(readFile(live[i] + "/Shipped.PNG"), "themed") << i; // upper-case kinds are not restored
    }
    EXPECT_EQ(readFile(live[0] + "/Assets.car"), shipped("car", 0));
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
        // Every part has its backup: the version is only unlisted when the whole host was put back.
        for (const QString &folder : u.backupResourceFolderPaths())
            QDir().mkpath(folder);
        PlistDict settings{{"x", PlistValue(1)}};
        if (!c.versions.isNull())
            settings.insert("supportedVersions", c.versions);
        writePlist(exchange::pluginHelperFile(), settings);
        EXPECT_TRUE(u.RestoreLogicState());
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
    ASSERT_TRUE(u.CreateBackup());
    const QString live = u.logicProFrameworkImagesPaths()[0] + "/shipped.tif";
    writeFile(u.backupImagesFolderPaths()[0] + "/shipped.tif", imageBytes(imagefile::Type::Tiff, 7, 128));
    writeFile(live, "themed");
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_FALSE(u.RestoreLogicState());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(readFile(live), "themed");
}

TEST(Restore, gridPreferencesGoBackToTheUsersSavedValues)
{
    Utility &u = startWithHost("12.0.1");
    QDir(QFileInfo(u.backupResourceFolderPaths()[0]).absolutePath())
        .removeRecursively(); // no files to put back
    testsupport::writeHostPreferences({{"TracksBackgroundMode", PlistValue("1")}, {"Other", PlistValue(5)}});
    EXPECT_TRUE(UserDefaults::standard().setObject("PianoRollColor", PlistValue(2)));
    EXPECT_TRUE(UserDefaults::standard().setObject(
        "trackGridSettings",
        PlistValue(PlistDict{{"TracksBackgroundMode", PlistValue(2)},
                             {"TracksGridAutomatic", PlistValue(false)},
                             {"arrangeWorkspaceDarkColor", PlistValue("sRGBColor:{1,1,1,100}")}})));
    // With no backup, the restore says so for each part, and still resets the grid preferences.
    EXPECT_FALSE(u.RestoreLogicState());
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
        {"11.0.1", "both.tif", "11.0/both.tif"}, {"11.0.1", "mid.tif", "10.7.8/mid.tif"},
        {"11.0.1", "none.tif", "10.7/none.tif"}, {"10.7.5", "both.tif", "10.7/both.tif"},
        {"10.6.2", "both.tif", "10.3/both.tif"}, {"10.6.2", "MAMixer:a:b.tif", "10.3/MAMixer/a/b.tif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.name);
        Utility &u = startWithHost(c.version);
        EXPECT_EQ(u.GetImageResourcePath(c.name), images + c.expected);
    }
    EXPECT_FALSE(startWithHost("12.0.1").GetImageResourcePath("Nowhere:x.tif"));
}

// A short copy a killed process left in the backup (seen: a 0-byte catalogue) is taken again while
// its source still reads whole; once the source was changed it is reported, and never goes over a
// live file.
TEST(Backup, entryThatIsNotWholeIsTakenAgainOrReported)
{
    Utility &u = startWithHost("11.1.0"); // a backup folder of its own: this test leaves it broken
    shipHostFiles(u);
    ASSERT_TRUE(u.CreateBackup());
    const QString live0 = u.logicProFrameworkImagesPaths()[0];
    const QString backup0 = u.backupImagesFolderPaths()[0];
    writeFile(backup0 + "/Assets.car", "");
    writeFile(backup0 + "/shipped.tif", shipped("tif", 0).left(20));
    writeFile(backup0 + "/notes.txt", "sh");
    writeFile(live0 + "/notes.txt", "shipped notes");
    ASSERT_TRUE(u.CreateBackup());
    EXPECT_EQ(readFile(backup0 + "/Assets.car"), shipped("car", 0));
    EXPECT_EQ(readFile(backup0 + "/shipped.tif"), shipped("tif", 0));
    EXPECT_EQ(readFile(backup0 + "/notes.txt"), "shipped notes");

    // Now the live catalogue is broken too (an apply copied the short one over it): nothing whole
    // is left to take, so the backup says so and the restore leaves the live file alone.
    writeFile(backup0 + "/Assets.car", "");
    writeFile(live0 + "/Assets.car", "x");
    EXPECT_FALSE(u.CreateBackup());
    EXPECT_EQ(readFile(backup0 + "/Assets.car"), QByteArray());
    EXPECT_FALSE(u.restoreAssetCarFile(0));
    EXPECT_EQ(readFile(live0 + "/Assets.car"), "x");
    EXPECT_FALSE(u.RestoreLogicState());
    EXPECT_EQ(readFile(live0 + "/Assets.car"), "x");
    EXPECT_EQ(readFile(live0 + "/shipped.tif"), shipped("tif", 0)) << "whole entries are still restored";
}

// The parts are backed up side by side: a part that cannot be backed up stops no other, and the
// report names each one that failed in the parts' own order, whichever finished first.
TEST(Backup, severalPartsFailing_areEachReportedInThePartsOrder)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    ASSERT_TRUE(u.CreateBackup());
    const QStringList live = u.logicProFrameworkImagesPaths();
    const QStringList backup = u.backupImagesFolderPaths();
    // Parts 0, 1 and 3: a short backup copy whose source has since changed cannot be taken again.
    for (int i : {0, 1, 3}) {
        writeFile(backup[i] + "/shipped.tif", shipped("tif", i).left(20));
        writeFile(live[i] + "/shipped.tif", "x");
    }
    // Part 4 still lacks a file, which is copied.
    writeFile(live[4] + "/added.png", shipped("png", 44));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const Result<void> outcome = u.CreateBackup();
        ASSERT_FALSE(outcome);
        const QStringList lines = outcome.error().split('\n');
        ASSERT_EQ(lines.size(), 3) << outcome.error().toStdString();
        EXPECT_TRUE(lines[0].contains("MAResources resources")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains("MAGUI resources")) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].contains("MAMixer resources")) << lines[2].toStdString();
        EXPECT_EQ(readFile(backup[4] + "/added.png"), shipped("png", 44));
    }
}

TEST(Backup, leftoversOfKilledWritesAreRemovedByBackupApplyAndRestore)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    ASSERT_TRUE(u.CreateBackup());
    const QString live0 = u.logicProFrameworkImagesPaths()[0];
    const QString backup0 = u.backupImagesFolderPaths()[0];
    const QString versionFolder = QFileInfo(u.backupResourceFolderPaths()[0]).absolutePath();
    const auto plant = [&] {
        writeFile(live0 + "/.Assets.car.tintora-tmp-AbC123", "half");
        writeFile(backup0 + "/.shipped.tif.tintora-tmp-XyZ789", "half");
        writeFile(versionFolder + "/.MAGUIResources.tintora-tmp-Q1w2E3/Base.lproj/a.tif", "half");
    };
    const auto leftovers = [&] {
        return QFileInfo::exists(live0 + "/.Assets.car.tintora-tmp-AbC123") +
               QFileInfo::exists(backup0 + "/.shipped.tif.tintora-tmp-XyZ789") +
               QFileInfo::exists(versionFolder + "/.MAGUIResources.tintora-tmp-Q1w2E3");
    };
    plant();
    ASSERT_TRUE(u.CreateBackup());
    EXPECT_EQ(leftovers(), 0) << "backup";
    plant();
    ASSERT_TRUE(u.UpdateAssetDictionary(*u.GetAssetDictionary()));
    EXPECT_EQ(leftovers(), 0) << "apply";
    plant();
    EXPECT_TRUE(u.RestoreLogicState());
    EXPECT_EQ(leftovers(), 0) << "restore";
}

// A part backed up for the first time has its live folders swept by the copy that lists them: the
// leftovers in its resource folder and in its image folder below it go whether the copy runs or
// cannot even start (its backup folder's parent is a file), and no leftover reaches the backup.
TEST(Backup, leftoversInLiveFoldersAreRemoved_whenThePartIsCopiedWholeOrCannotBe)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "the backup folder cannot be made" : "the copy runs");
        Utility &u = startWithHost("12.0.1");
        shipHostFiles(u);
        const QString resources1 = u.logicProFrameworkPaths()[1],
                      images1 = u.logicProFrameworkImagesPaths()[1];
        ASSERT_NE(resources1, images1) << "the part's images lie in a folder below its resources";
        const QStringList planted{resources1 + "/.MAGUIAssetMapping.plist.tintora-tmp-AbC123",
                                  images1 + "/.shipped.tif.tintora-tmp-XyZ789",
                                  u.logicProFrameworkImagesPaths()[0] + "/.shipped.png.tintora-tmp-Qq1Ww2"};
        for (const QString &path : planted)
            writeFile(path, "half");
        const QString versionFolder = QFileInfo(u.backupResourceFolderPaths()[1]).absolutePath();
        if (blocked)
            writeFile(versionFolder, "in the way");

        EXPECT_EQ(u.CreateBackup().hasValue(), !blocked);
        for (const QString &path : planted) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        if (blocked) {
            ASSERT_TRUE(QFile::remove(versionFolder));
            continue;
        }
        EXPECT_EQ(readFile(u.backupImagesFolderPaths()[1] + "/shipped.tif"), shipped("tif", 1));
        EXPECT_EQ(readFile(u.backupAssetPlistPaths()[1]), readFile(u.logicFrameworkAssetPlistPaths()[1]));
        EXPECT_FALSE(QFileInfo::exists(u.backupImagesFolderPaths()[1] + "/.shipped.tif.tintora-tmp-XyZ789"));
    }
}

TEST(Backup, firstRunKeepsLinksAndNestedFoldersLeavingOutTintorasOwnFilesThere)
{
    Utility &u = startWithHost("10.7.8");
    shipHostFiles(u);
    const QString live0 = u.logicProFrameworkImagesPaths()[0];
    writeFile(live0 + "/Deep/Deeper/shipped.png", shipped("png", 7));
    writeFile(live0 + "/Deep/mixer_insert_audio_4.tif", "group");
    writeFile(live0 + "/Deep/.shipped.png.tintora-tmp-abc123", "half");
    ASSERT_TRUE(QFile::link("shipped.tif", live0 + "/linked.tif"));
    ASSERT_TRUE(QFile::link("Deep", live0 + "/LinkedFolder"));

    ASSERT_TRUE(u.CreateBackup());
    const QString backup0 = u.backupImagesFolderPaths()[0];
    EXPECT_EQ(readFile(backup0 + "/Deep/Deeper/shipped.png"), shipped("png", 7));
    EXPECT_FALSE(QFileInfo::exists(backup0 + "/Deep/mixer_insert_audio_4.tif"));
    EXPECT_FALSE(QFileInfo::exists(backup0 + "/Deep/.shipped.png.tintora-tmp-abc123"));
    // Links stay links, to where the live ones lead.
    EXPECT_EQ(QFileInfo(backup0 + "/linked.tif").symLinkTarget(),
              QFileInfo(live0 + "/shipped.tif").filePath());
    EXPECT_EQ(QFileInfo(backup0 + "/LinkedFolder").symLinkTarget(), QFileInfo(live0 + "/Deep").filePath());
}

// The backup walk lists the image folders anyway and removes what killed writes left there on the
// way; a part backed up for the first time is swept before its copy. Either way each leftover goes
// (a temporary folder with its contents), a temporary-named link to a folder stays, and no
// leftover reaches the backup.
TEST(Backup, leftoversInImageFoldersAreRemovedOnTheWay_whetherThePartIsWalkedOrCopiedWhole)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    ASSERT_TRUE(u.CreateBackup());
    const QStringList live = u.logicProFrameworkImagesPaths();
    const QStringList backup = u.backupImagesFolderPaths();
    QDir(u.backupResourceFolderPaths()[1]).removeRecursively(); // part 1 is copied whole again

    QStringList leftovers;
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const QStringList planted{live[i] + "/.shipped.tif.tintora-tmp-AbC123",
                                  live[i] + "/.Base.lproj.tintora-tmp-Zz9Yy8/inner.tif",
                                  backup[i] + "/.shipped.png.tintora-tmp-XyZ789"};
        for (const QString &path : planted)
            writeFile(path, "half");
        leftovers << planted[0] << QFileInfo(planted[1]).path() << planted[2];
        ASSERT_TRUE(QFile::link(live[i], live[i] + "/.linked.tintora-tmp-Kk1Ll2"));
    }

    ASSERT_TRUE(u.CreateBackup());
    for (const QString &path : leftovers) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(QFileInfo(live[i] + "/.linked.tintora-tmp-Kk1Ll2").isSymLink());
        EXPECT_EQ(readFile(backup[i] + "/shipped.tif"), shipped("tif", i));
        EXPECT_EQ(readFile(backup[i] + "/shipped.png"), shipped("png", i));
        EXPECT_FALSE(QFileInfo::exists(backup[i] + "/.linked.tintora-tmp-Kk1Ll2"));
        EXPECT_FALSE(QFileInfo::exists(backup[i] + "/.shipped.tif.tintora-tmp-AbC123"));
    }
}

namespace {

// Lets a check record the folders it found in place even though the test wrote them a moment ago;
// the usual margin comes back afterwards.
struct RecordAnyFolder
{
    RecordAnyFolder() { Utility::setBackupRecordMarginForTesting(std::chrono::nanoseconds(0)); }
    ~RecordAnyFolder() { Utility::setBackupRecordMarginForTesting(std::chrono::seconds(5)); }
};

// A host backed up whole, nested image folder included, and then checked again with nothing changed,
// which leaves the check's record.
Utility &backedUpAndRecorded()
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    writeFile(u.logicProFrameworkImagesPaths()[0] + "/Nested/kept.tif", shipped("tif", 1));
    EXPECT_TRUE(u.CreateBackup());
    EXPECT_TRUE(u.CreateBackup());
    EXPECT_TRUE(readFile(u.backupCheckRecordPath()).startsWith("tintora backup check 1\n"));
    return u;
}

} // namespace

// Every start checks the backup; what it found in place is recorded only for folders left alone for
// a while, since a change within the same tick of the file system's clock leaves the same times.
TEST(BackupCheck, recordedOnlyForFoldersLeftAloneAWhile_andNeverAfterAFailure)
{
    Utility &u = startWithHost("12.0.1");
    shipHostFiles(u);
    QFile::remove(u.backupCheckRecordPath());
    ASSERT_TRUE(u.CreateBackup());
    ASSERT_TRUE(u.CreateBackup());
    EXPECT_FALSE(QFileInfo::exists(u.backupCheckRecordPath())) << "the folders were written just now";

    const RecordAnyFolder anyFolder;
    ASSERT_TRUE(u.CreateBackup());
    EXPECT_TRUE(QFileInfo::exists(u.backupCheckRecordPath()));

    // A check that fails leaves no record behind: the next start checks in full.
    const QString live0 = u.logicProFrameworkImagesPaths()[0], backup0 = u.backupImagesFolderPaths()[0];
    QFile::remove(backup0 + "/shipped.tif");
    ASSERT_TRUE(QDir().mkdir(backup0 + "/shipped.tif")); // in the way of its copy
    EXPECT_FALSE(u.CreateBackup());
    EXPECT_FALSE(QFileInfo::exists(u.backupCheckRecordPath()));
    ASSERT_TRUE(QDir(backup0 + "/shipped.tif").removeRecursively());
    EXPECT_TRUE(u.CreateBackup());
    EXPECT_EQ(readFile(backup0 + "/shipped.tif"), readFile(live0 + "/shipped.tif"));
}

// After a recorded check, each change a check must act on is still found and acted on.
TEST(BackupCheck, everyChangeSinceTheRecordedCheckIsStillFound)
{
    const RecordAnyFolder anyFolder;
    struct Case
    {
        const char *name;
        std::function<void(Utility &)> change;
        std::function<void(Utility &)> expect;
    };
    const auto images = [](Utility &u, int i) {
        return u.logicProFrameworkImagesPaths()[i];
    };
    const auto backups = [](Utility &u, int i) {
        return u.backupImagesFolderPaths()[i];
    };
    const std::vector<Case> cases{
        {"a new image in a live image folder",
         [&](Utility &u) { writeFile(images(u, 0) + "/new.png", shipped("png", 5)); },
         [&](Utility &u) {
             EXPECT_EQ(readFile(backups(u, 0) + "/new.png"), shipped("png", 5));
         }},
        {"a new image in a folder inside it",
         [&](Utility &u) { writeFile(images(u, 0) + "/Nested/new.tif", shipped("tif", 3)); },
         [&](Utility &u) {
             EXPECT_EQ(readFile(backups(u, 0) + "/Nested/new.tif"), shipped("tif", 3));
         }},
        {"an image gone from the backup", [&](Utility &u) { QFile::remove(backups(u, 3) + "/shipped.png"); },
         [&](Utility &u) {
             EXPECT_EQ(readFile(backups(u, 3) + "/shipped.png"), shipped("png", 3));
         }},
        {"an image gone from a folder inside the backup",
         [&](Utility &u) { QFile::remove(backups(u, 0) + "/Nested/kept.tif"); },
         [&](Utility &u) {
             EXPECT_EQ(readFile(backups(u, 0) + "/Nested/kept.tif"), shipped("tif", 1));
         }},
        {"the asset list gone from the backup",
         [&](Utility &u) { QFile::remove(u.backupAssetPlistPaths()[1]); },
         [&](Utility &u) {
             EXPECT_EQ(readFile(u.backupAssetPlistPaths()[1]),
                       readFile(u.logicFrameworkAssetPlistPaths()[1]));
         }},
        {"a killed write's leftover in a resource folder",
         [&](Utility &u) {
             writeFile(u.logicProFrameworkPaths()[1] + "/.MAGUIAssetMapping.plist.tintora-tmp-AbC123",
                       "half");
         },
         [&](Utility &u) {
             EXPECT_FALSE(QFileInfo::exists(u.logicProFrameworkPaths()[1] +
                                            "/.MAGUIAssetMapping.plist.tintora-tmp-AbC123"));
         }},
        {"the whole backup gone",
         [&](Utility &u) {
             QDir(QFileInfo(u.backupResourceFolderPaths()[0]).absolutePath()).removeRecursively();
         },
         [&](Utility &u) {
             EXPECT_EQ(readFile(backups(u, 0) + "/shipped.tif"), shipped("tif", 0));
             EXPECT_EQ(readFile(backups(u, 0) + "/Nested/kept.tif"), shipped("tif", 1));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Utility &u = backedUpAndRecorded();
        c.change(u);
        EXPECT_TRUE(u.CreateBackup());
        c.expect(u);
    }
}

// A record that was cut short (a crash while it was written) or does not read vouches for nothing. A backup
// image cut short in place, which a full check takes again but the folders' times do not show, tells whether
// the check ran in full.
TEST(BackupCheck, aRecordCutShortOrGarbledIsNotTrusted)
{
    const RecordAnyFolder anyFolder;
    const auto alter = std::vector<std::pair<const char *, std::function<QByteArray(const QByteArray &)>>>{
        {"cut short",
         [](const QByteArray &r) {
             return r.left(r.size() * 2 / 3);
         }},
        {"cut at a line's end",
         [](const QByteArray &r) {
             return r.left(r.lastIndexOf('\n', r.size() - 2) + 1);
         }},
        {"garbage",
         [](const QByteArray &) {
             return QByteArray("tintora backup check 1\nthemed 0\nown 0\n99999 x");
         }},
    };
    for (const auto &[name, change] : alter) {
        SCOPED_TRACE(name);
        Utility &u = backedUpAndRecorded();
        const QString record = u.backupCheckRecordPath();
        writeFile(record, change(readFile(record)));
        const QString backupImage = u.backupImagesFolderPaths()[0] + "/shipped.tif";
        writeFile(backupImage, shipped("tif", 0).left(20));
        EXPECT_TRUE(u.CreateBackup());
        EXPECT_EQ(readFile(backupImage), shipped("tif", 0));
    }
}
