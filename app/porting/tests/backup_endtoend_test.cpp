/*
 * Runs the backup, apply and restore cycle against hosts that an installer generates on disk, and
 * compares the result with a second, untouched installation of the same version. One test takes
 * the normal path for two versions. The other first kills a backup in a forked child, at several
 * points, and then lets the parent process back up, apply and restore over what the child left.
 * The order matters throughout: the backup must be complete before the apply changes live files,
 * and reads are compared only after the restore.
 */
#include "hostfiles.h"
#include "hostinstaller.h"
#include "testsupport/portingfixture.h"

#include <QDirIterator>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, just like a file with no bytes, so the tests also
// compare the lists of file names.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder, by path relative to it.
QStringList filesBelow(const QString &folder)
{
    // Hidden files are listed too, so a dot-named leftover in a live folder shows up as a
    // difference. Sorting is needed because the iterator promises no order and the lists are
    // compared element by element.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

qsizetype fileCountBelow(const QString &folder)
{
    qsizetype n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Runs a first backup in a child process and kills it: by SIGKILL once the backup holds
// `killAtFiles` files, or, with `sizeLimit`, by SIGXFSZ in the middle of the first larger file.
void killedBackup(Utility &u, qsizetype killAtFiles, rlim_t sizeLimit)
{
    // The parent of the first part's backup folder, so the count takes in the other parts' copies
    // beside it.
    const QString backupRoot = QFileInfo(u.backupResourceFolderPaths()[0]).absolutePath();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (sizeLimit != RLIM_INFINITY) {
            // An ignored signal stays ignored across fork, and the oversized write would then
            // merely fail; the default action ends the child.
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            // Only the soft limit is lowered, and only in the child, so the parent's later backup
            // and restore write without it.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = sizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Leaves without running exit handlers or returning into the test, which would otherwise
        // go on in both processes.
        std::_Exit(u.CreateBackup() ? 0 : 1);
    }
    int status = 0;
    // Zero means the child is still running. If it ends before the threshold is reached, the loop
    // ends too and nothing is killed.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (sizeLimit == RLIM_INFINITY && fileCountBelow(backupRoot) >= killAtFiles) {
            kill(child, SIGKILL);
            // Waits until the child is really gone, so it can no longer write while the caller
            // goes on.
            waitpid(child, &status, 0);
            break;
        }
        usleep(200);
    }
}

} // namespace

// Back up a generated host, change it as an apply would, restore it: the shipped files of every
// framework place are byte for byte what a fresh installation holds.
TEST(BackupEndToEnd, restoreReturnsTheHostToItsShippedFiles)
{
    for (const char *version : {"10.7.7", "12.0.1"}) {
        SCOPED_TRACE(version);
        const QString apps = standardpaths::applications() + "/" + version;
        const QString reference = QDir::tempPath() + "/reference/" + version;
        ASSERT_TRUE(hostinstaller::install(version, apps));
        // Installed separately and never changed afterwards, so it stays the measure for the live
        // host.
        const auto fresh = hostinstaller::install(version, reference);
        ASSERT_TRUE(fresh);

        const QString host = apps + "/" + hostinstaller::defaultBundleName(version);
        ASSERT_TRUE(Utility::sharedInstance().isSupportedLogicProVersion(host));
        Utility &u = recordHost(host);
        ASSERT_TRUE(u.CreateBackup());

        // An apply: asset lists, catalogues and shipped images change, Tintora's own images appear.
        PlistDict d = *u.GetAssetDictionary();
        d.find("AssetSets")->dict().insert("Themed", PlistValue(true));
        ASSERT_TRUE(u.UpdateAssetDictionary(d));
        u.UpdateAssetCar({{"Asset_Car.Colors.TrackHeader.Background", Color::srgb(1, 0, 1, 1)},
                          {"Asset_Car_GI.GIEditorControlFill", Color::srgb(0, 1, 1, 1)}});
        int themedImages = 0;
        // Place 2 is left out: it is the bundle's own and is not part of the backup.
        for (int i : {0, 1, 3, 4}) {
            if (!Utility::isFrameworkValidForLPVersion(i, u.getLogicProversion()))
                continue;
            const QString images = u.logicProFrameworkImagesPaths()[i];
            for (const QString &name : QDir(images).entryList({"*.tif", "*.png"}, QDir::Files)) {
                QFile f(images + "/" + name);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("recoloured");
                ++themedImages;
            }
        }
        // Guards against an empty pass: if no images were found to overwrite, the comparison below
        // would prove little.
        EXPECT_GT(themedImages, 10);
        for (const QString &custom : u.customImagesCollection()) {
            if (const auto path = u.GetResourceImagePathForName(custom)) {
                QFile f(*path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path->toStdString();
                f.write("custom");
            }
        }

        EXPECT_TRUE(u.RestoreLogicState());
        // Custom images have no shipped counterpart to be put back over them, so they are deleted
        // in a step of their own.
        u.removeCustomImages();

        const QStringList frameworks{"MAResources", "MAGUI", "MAMixer", "MAGenerativeInstrumentsUI"};
        for (const QString &fw : frameworks) {
            const QString rel = "/Contents/Frameworks/" + fw + ".framework/Versions/A/Resources";
            const QString live = host + rel;
            const QString shipped = fresh.bundlePath + rel;
            // A version may lack a framework, but then both installations must lack it; the file
            // lists are then both empty.
            ASSERT_EQ(QFileInfo::exists(live), QFileInfo::exists(shipped)) << fw.toStdString();
            const QStringList files = filesBelow(shipped);
            for (const QString &file : files)
                EXPECT_EQ(readFile(live + "/" + file), readFile(shipped + "/" + file))
                    << (fw + "/" + file).toStdString();
            EXPECT_EQ(filesBelow(live), files) << fw.toStdString(); // the custom images are gone
        }
    }
}

// A backup killed anywhere leaves nothing that an apply or a restore takes for whole: afterwards
// every live file still reads, and the restore gives back the shipped files byte for byte.
TEST(BackupEndToEnd, backupKilledAnywhereStillRestoresTheShippedFiles)
{
    const QString version = "12.0.1";
    const QString apps = standardpaths::applications() + "/killed";
    const QString reference = QDir::tempPath() + "/reference-killed";
    const auto fresh = hostinstaller::install(version, reference);
    ASSERT_TRUE(fresh);
    const QString host = apps + "/" + hostinstaller::defaultBundleName(version);
    const QStringList frameworks{"MAResources", "MAGUI", "MAMixer", "MAGenerativeInstrumentsUI"};
    qsizetype shippedFiles = 0;
    for (const QString &fw : frameworks)
        shippedFiles += fileCountBelow(fresh.bundlePath + "/Contents/Frameworks/" + fw + ".framework");
    // Keeps the kill points apart: with 21 files, the integer divisions below give 5, 10 and 18.
    ASSERT_GT(shippedFiles, 20);

    struct Kill
    {
        // Counts only when there is no size limit; otherwise the child is left to run into the
        // limit.
        qsizetype atFiles;
        rlim_t sizeLimit;
    };
    const Kill kills[] = {{1, RLIM_INFINITY},
                          {shippedFiles / 4, RLIM_INFINITY},
                          {shippedFiles / 2, RLIM_INFINITY},
                          {shippedFiles * 9 / 10, RLIM_INFINITY},
                          {0, 0},   // the first file with any bytes
                          {0, 200}, // a little way into the first larger file
                          {0, 4000}};
    for (const Kill &k : kills) {
        SCOPED_TRACE(testing::Message() << "kill at " << k.atFiles << " files, size limit " << k.sizeLimit);
        // The previous round's apply changed this host, so each round starts from a new
        // installation and, below, without any backup.
        QDir(apps).removeRecursively();
        ASSERT_TRUE(hostinstaller::install(version, apps));
        Utility &u = recordHost(host);
        QDir(QFileInfo(u.backupResourceFolderPaths()[0]).absolutePath()).removeRecursively();
        killedBackup(u, k.atFiles, k.sizeLimit);

        // Has to run before the apply: a short copy can be taken again only while its live source
        // is still the shipped file.
        EXPECT_TRUE(u.CreateBackup());
        PlistDict d = *u.GetAssetDictionary();
        d.find("AssetSets")->dict().insert("Themed", PlistValue(true));
        EXPECT_TRUE(u.UpdateAssetDictionary(d));
        u.UpdateAssetCar({{"Asset_Car.Colors.TrackHeader.Background", Color::srgb(1, 0, 1, 1)},
                          {"Asset_Car_GI.GIEditorControlFill", Color::srgb(0, 1, 1, 1)}});
        for (const QString &fw : frameworks) {
            QDirIterator it(host + "/Contents/Frameworks/" + fw + ".framework", QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                // Checked before the restore, which could otherwise hide a broken file that the
                // apply had put in place.
                EXPECT_TRUE(hostfiles::decodesAsItsKind(file)) << "after apply: " << file.toStdString();
            }
        }

        EXPECT_TRUE(u.RestoreLogicState());
        for (const QString &fw : frameworks) {
            const QString rel = "/Contents/Frameworks/" + fw + ".framework/Versions/A/Resources";
            const QStringList files = filesBelow(fresh.bundlePath + rel);
            for (const QString &file : files)
                EXPECT_EQ(readFile(host + rel + "/" + file), readFile(fresh.bundlePath + rel + "/" + file))
                    << (fw + "/" + file).toStdString();
            // No custom images were written in this test, so the lists must match without a
            // separate removal.
            EXPECT_EQ(filesBelow(host + rel), files) << fw.toStdString();
        }
    }
}
