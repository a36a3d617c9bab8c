#include "portingfixture.h"

#include "hostinstaller.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder, by path relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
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
        const auto fresh = hostinstaller::install(version, reference);
        ASSERT_TRUE(fresh);

        const QString host = apps + "/" + hostinstaller::defaultBundleName(version);
        ASSERT_TRUE(Utility::sharedInstance().isSupportedLogicProVersion(host));
        Utility &u = recordHost(host);
        u.CreateBackup();

        // An apply: asset lists, catalogues and shipped images change, Tintora's own images appear.
        PlistDict d = *u.GetAssetDictionary();
        d.find("AssetSets")->dict().insert("Themed", PlistValue(true));
        u.UpdateAssetDictionary(d);
        u.UpdateAssetCar({{"Asset_Car.Colors.TrackHeader.Background", Color::srgb(1, 0, 1, 1)},
                          {"Asset_Car_GI.GIEditorControlFill", Color::srgb(0, 1, 1, 1)}});
        int themedImages = 0;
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
        EXPECT_GT(themedImages, 10);
        for (const QString &custom : u.customImagesCollection()) {
            if (const auto path = u.GetResourceImagePathForName(custom)) {
                QFile f(*path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path->toStdString();
                f.write("custom");
            }
        }

        u.RestoreLogicState();
        u.removeCustomImages();

        const QStringList frameworks{"MAResources", "MAGUI", "MAMixer", "MAGenerativeInstrumentsUI"};
        for (const QString &fw : frameworks) {
            const QString rel = "/Contents/Frameworks/" + fw + ".framework/Versions/A/Resources";
            const QString live = host + rel;
            const QString shipped = fresh.bundlePath + rel;
            ASSERT_EQ(QFileInfo::exists(live), QFileInfo::exists(shipped)) << fw.toStdString();
            const QStringList files = filesBelow(shipped);
            for (const QString &file : files)
                EXPECT_EQ(readFile(live + "/" + file), readFile(shipped + "/" + file)) << (fw + "/" + file).toStdString();
            EXPECT_EQ(filesBelow(live), files) << fw.toStdString(); // the custom images are gone
        }
    }
}
