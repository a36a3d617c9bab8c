// An apply without a complete backup, and one whose writes fail part-way: the apply refuses or
// reports every failed step, no backup is taken from a themed host, the restore names what it
// could not put back, and once it can, the host is byte for byte a fresh installation again.
#include "colorizethemehelper.h"
#include "coreconstants.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/freshhost.h"

#include <gtest/gtest.h>

using applyfixture::apply;
using applyfixture::snapshot;
using applyfixture::startGeneratedHost;
using applyfixture::writeFixtureTheme;

namespace {

const QString kVersion = QStringLiteral("12.0.1");

// The bundle's MAMixer resources, as the backup copies them.
const QString kMixerResources = QStringLiteral("Contents/Frameworks/MAMixer.framework/Versions/A/Resources");

// Puts a non-empty folder where a host file is: no write or rename can replace it, even as root.
void blockWithFolder(const QString &path)
{
    ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
    ASSERT_TRUE(QDir().mkpath(path + "/in the way"));
}

void unblock(const QString &path)
{
    ASSERT_TRUE(QDir(path).removeRecursively()) << path.toStdString();
}

} // namespace

// With a part's backup gone, the apply refuses before it writes anything. An untouched host gives
// the backup again; a themed one never does, the restore names the part it cannot put back and
// keeps the host marked as themed, until the part's shipped files are the backup again.
TEST(ApplyWithoutBackup, isRefusedAndNoBackupIsTakenFromAThemedHost)
{
    Utility &u = startGeneratedHost(kVersion);
    writeFixtureTheme();
    const QString mixerBackup = u.backupResourceFolderPaths()[core::kMAMixer];

    // The host as shipped: refused, nothing written; the next backup takes the part again.
    ASSERT_TRUE(QDir(mixerBackup).removeRecursively());
    auto before = snapshot();
    ApplyOutcome refused = apply("Fixture.qorvt");
    ASSERT_FALSE(refused.result);
    EXPECT_FALSE(refused.hostChanged);
    EXPECT_TRUE(refused.result.error().contains("MAMixer")) << refused.result.error().toStdString();
    EXPECT_TRUE(refused.result.error().contains("Quit and reopen Tintora"))
        << refused.result.error().toStdString();
    EXPECT_TRUE(before == snapshot());
    ASSERT_TRUE(u.CreateBackup());
    ASSERT_TRUE(QFileInfo::exists(mixerBackup));

    // A themed host: the part's backup is neither taken again nor completed from it.
    const ApplyOutcome applied = apply("Fixture.qorvt");
    ASSERT_TRUE(applied.result) << applied.result.error().toStdString();
    EXPECT_TRUE(u.hostCarriesTheme());
    ASSERT_TRUE(QDir(mixerBackup).removeRecursively());
    const Result<void> backup = u.CreateBackup();
    ASSERT_FALSE(backup);
    EXPECT_TRUE(backup.error().contains("MAMixer")) << backup.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(mixerBackup));
    before = snapshot();
    refused = apply("Fixture.qorvt");
    ASSERT_FALSE(refused.result);
    EXPECT_FALSE(refused.hostChanged);
    EXPECT_TRUE(refused.result.error().contains("Restore Logic Pro's original resources"))
        << refused.result.error().toStdString();
    EXPECT_TRUE(before == snapshot());

    // "Default" puts back what has a backup and names the part that has none.
    const ApplyOutcome partly = apply("Default.qorvt");
    ASSERT_FALSE(partly.result);
    EXPECT_TRUE(partly.result.error().contains("MAMixer")) << partly.result.error().toStdString();
    EXPECT_TRUE(u.hostCarriesTheme());
    EXPECT_FALSE(u.CreateBackup());
    EXPECT_FALSE(QFileInfo::exists(mixerBackup));
    EXPECT_FALSE(freshhost::differences(u.logicProApplicationPath(), kVersion).isEmpty());

    // The shipped files as the backup (the restore panel installs them so): the restore is whole.
    ASSERT_TRUE(freshhost::copyFromFresh(kVersion, kMixerResources, mixerBackup));
    const ApplyOutcome restored = apply("Default.qorvt");
    EXPECT_TRUE(restored.result) << restored.result.error().toStdString();
    EXPECT_FALSE(u.hostCarriesTheme());
    EXPECT_EQ(freshhost::differences(u.logicProApplicationPath(), kVersion), QStringList());
    EXPECT_TRUE(u.CreateBackup());
}

// A catalogue and an image that cannot be written: the apply writes everything else and names
// both; "Default" puts back everything else and names both; with the way clear it is whole.
TEST(ApplyFailingPartWay, namesEveryFileItCouldNotWriteAndDefaultPutsTheRestBack)
{
    Utility &u = startGeneratedHost(kVersion);
    writeFixtureTheme();
    const auto shipped = snapshot();
    ASSERT_TRUE(apply("Fixture.qorvt").result);
    const auto themed = snapshot();
    ASSERT_TRUE(apply("Default.qorvt").result);

    const QString catalogue = u.logicProFrameworkPaths()[core::kMAResources] + "/Assets.car";
    const QString mixerImages = u.logicProFrameworkImagesPaths()[core::kMAMixer];
    QString image;
    for (const auto &[path, bytes] : themed) {
        if (path.startsWith(mixerImages + "/") && path.endsWith(".tif") && shipped.count(path) &&
            shipped.at(path) != bytes && !hostfiles::isPluginGroupImageName(QFileInfo(path).fileName())) {
            image = path;
            break;
        }
    }
    ASSERT_FALSE(image.isEmpty());
    blockWithFolder(catalogue);
    blockWithFolder(image);

    const ApplyOutcome failed = apply("Fixture.qorvt");
    ASSERT_FALSE(failed.result);
    EXPECT_TRUE(failed.hostChanged);
    EXPECT_TRUE(failed.result.error().contains(catalogue)) << failed.result.error().toStdString();
    EXPECT_TRUE(failed.result.error().contains(image)) << failed.result.error().toStdString();
    // Every other file is as the whole apply writes it.
    for (const auto &[path, bytes] : snapshot()) {
        if (path.startsWith(catalogue) || path.startsWith(image))
            continue;
        EXPECT_TRUE(themed.count(path) && themed.at(path) == bytes) << path.toStdString();
    }

    const ApplyOutcome partly = apply("Default.qorvt");
    ASSERT_FALSE(partly.result);
    EXPECT_TRUE(partly.result.error().contains(catalogue)) << partly.result.error().toStdString();
    EXPECT_TRUE(partly.result.error().contains(image)) << partly.result.error().toStdString();
    EXPECT_TRUE(u.hostCarriesTheme()) << "no backup may be taken from the part still themed";

    unblock(catalogue);
    unblock(image);
    const ApplyOutcome restored = apply("Default.qorvt");
    EXPECT_TRUE(restored.result) << restored.result.error().toStdString();
    EXPECT_EQ(freshhost::differences(u.logicProApplicationPath(), kVersion), QStringList());
}

// A backup that failed is taken again when the next apply checks it, and that apply sees the
// copies it took: every image is recoloured against its new backup copy, none reported without
// one.
TEST(ApplyAfterAFailedBackup, takesTheBackupAgainAndUsesIt)
{
    Utility &u = startGeneratedHost(kVersion, QStringLiteral("retaken"));
    writeFixtureTheme();
    const QString mixerBackup = u.backupResourceFolderPaths()[core::kMAMixer];
    ASSERT_TRUE(QDir(mixerBackup).removeRecursively());
    {
        QFile inTheWay(mixerBackup); // a file where the part's backup folder goes
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    ASSERT_FALSE(u.CreateBackup());
    ASSERT_TRUE(QFile::remove(mixerBackup));

    const ApplyOutcome applied = apply("Fixture.qorvt");
    ASSERT_TRUE(applied.result) << applied.result.error().toStdString();
    EXPECT_TRUE(QFileInfo(mixerBackup).isDir());
    const ApplyOutcome restored = apply("Default.qorvt");
    EXPECT_TRUE(restored.result) << restored.result.error().toStdString();
    EXPECT_EQ(freshhost::differences(u.logicProApplicationPath(), kVersion), QStringList());
}
