#include "foundation/bundle.h"
#include "foundation/plistio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Bundle, mainBundleIsTheBuiltApplication)
{
    const Bundle &main = Bundle::main();
    EXPECT_EQ(main.identifier(), "com.veltrosa.Tintora");
    EXPECT_TRUE(main.bundlePath().endsWith("Tintora.app"));
    EXPECT_TRUE(main.executablePath().endsWith("Contents/MacOS/Tintora"));
    EXPECT_FALSE(main.shortVersion().isEmpty());
}

TEST(Bundle, readsInfoAndFindsResources)
{
    QTemporaryDir dir;
    const QString app = dir.filePath("Some.app");
    QDir().mkpath(app + "/Contents/Resources/Base.lproj");
    QDir().mkpath(app + "/Contents/Resources/PluginHelper");
    EXPECT_TRUE(plist::writeFile(app + "/Contents/Info.plist",
                                 PlistValue(PlistDict{{"CFBundleIdentifier", PlistValue("com.example.some")},
                                                      {"CFBundleShortVersionString", PlistValue("1.2.3")}})));
    QFile(app + "/Contents/Resources/PluginHelper/PluginHelper.plist").open(QIODevice::WriteOnly);
    QFile(app + "/Contents/Resources/Base.lproj/Main.storyboard").open(QIODevice::WriteOnly);

    const auto b = Bundle::fromPath(app);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->identifier(), "com.example.some");
    EXPECT_EQ(b->shortVersion(), "1.2.3");
    EXPECT_TRUE(
        b->pathForResource("PluginHelper/PluginHelper", "plist").endsWith("PluginHelper/PluginHelper.plist"));
    EXPECT_TRUE(b->pathForResource("Main", "storyboard").endsWith("Base.lproj/Main.storyboard"));
    EXPECT_TRUE(b->pathForResource("Missing", "plist").isEmpty());
    QString error;
    EXPECT_FALSE(b->load(&error)); // no executable
    EXPECT_FALSE(error.isEmpty());
}

TEST(Bundle, missingFolderIsNoBundleAndFolderWithoutInfoHasNoIdentifier)
{
    QTemporaryDir dir;
    EXPECT_FALSE(Bundle::fromPath(dir.filePath("absent.app")));
    const auto plain = Bundle::fromPath(dir.path());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->identifier().isEmpty());
}
