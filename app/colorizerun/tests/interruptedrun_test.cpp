// A Colorize run killed at any point of its apply: the next start finds the run's note, puts the
// host back from the backup and records Default, so the records name what the host holds and the
// host is byte for byte a fresh installation again.
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"
#include "interruptedrun.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/freshhost.h"
#include "themestate.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kVersion = QStringLiteral("12.0.1");

// Runs the apply of the fixture theme in a process of its own, which kills itself at `killAt`
// (none: the apply runs to its end). True when it was killed.
bool applyKilledAt(const char *killAt)
{
    QStringList arguments{Utility::sharedInstance().logicProApplicationPath(),
                          QStringLiteral("Fixture.qorvt")};
    if (killAt)
        arguments << QLatin1String(killAt);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(TINTORA_APPLY_DRIVER), arguments);
    EXPECT_TRUE(p.waitForStarted());
    p.waitForFinished(-1);
    EXPECT_TRUE(killAt || (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0));
    return p.exitStatus() == QProcess::CrashExit;
}

QString appliedThemeInStateFile()
{
    return plist::readDictionaryFile(ThemeState::fileURL())
        .value_or(PlistDict())
        .value(QStringLiteral("appliedTheme"))
        .toString();
}

} // namespace

TEST(InterruptedRun, killedAtAnyStep_nextStartPutsTheHostBackAndRecordsDefault)
{
    Utility &u = applyfixture::startGeneratedHost(kVersion);
    applyfixture::writeFixtureTheme();
    ASSERT_TRUE(ThemeState::record(QStringLiteral("Before")));

    // Without a note, the next start changes nothing.
    EXPECT_FALSE(interruptedrun::repair());
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")),
              QStringLiteral("Before"));

    // Before anything is written, at and after each catalogue, the first and a later image, the
    // gradients, before the first template image and after each of the two, and after the
    // whole apply but before the record.
    for (const char *killAt : {"Start", "AssetLists", "Catalogues", "CatalogueWritten", "CatalogueWritten:2",
                               "Images", "ImageWritten", "ImageWritten:25", "Gradients", "Templates",
                               "TemplateWritten", "TemplateWritten:2", "Done"}) {
        SCOPED_TRACE(killAt);
        ASSERT_TRUE(ThemeState::beginApply(QStringLiteral("Fixture"), kVersion));
        ASSERT_TRUE(applyKilledAt(killAt));

        const std::optional<QString> notice = interruptedrun::repair();
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->contains(QStringLiteral("\"Fixture\""))) << notice->toStdString();
        EXPECT_TRUE(notice->contains(QStringLiteral("own look was put back"))) << notice->toStdString();
        EXPECT_FALSE(ThemeState::interruptedApply());
        EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("kLastSelectedTheme")),
                  QStringLiteral("Default"));
        EXPECT_EQ(appliedThemeInStateFile(), QStringLiteral("Default"));
        EXPECT_FALSE(u.hostCarriesTheme());
        EXPECT_EQ(freshhost::differences(u.logicProApplicationPath(), kVersion), QStringList());
        // The start-up backup that follows finds the host as shipped.
        EXPECT_TRUE(u.CreateBackup());
        ASSERT_TRUE(ThemeState::record(QStringLiteral("Before")));
    }
}

// A theme going over one already applied: the settings mark the host as themed, so its images go in
// without waiting for the lists. Killed at any point of that, the next start still puts the host
// back as shipped.
TEST(InterruptedRun, killedWhileApplyingOverATheme_nextStartPutsTheHostBack)
{
    Utility &u = applyfixture::startGeneratedHost(kVersion);
    applyfixture::writeFixtureTheme();
    for (const char *killAt : {"AssetLists", "Catalogues", "CatalogueWritten", "Images", "ImageWritten",
                               "ImageWritten:25", "Gradients"}) {
        SCOPED_TRACE(killAt);
        ASSERT_TRUE(ThemeState::beginApply(QStringLiteral("Fixture"), kVersion));
        ASSERT_FALSE(applyKilledAt(nullptr));
        ASSERT_TRUE(u.hostCarriesTheme());
        ASSERT_TRUE(applyKilledAt(killAt));

        const std::optional<QString> notice = interruptedrun::repair();
        ASSERT_TRUE(notice);
        EXPECT_FALSE(u.hostCarriesTheme());
        EXPECT_EQ(freshhost::differences(u.logicProApplicationPath(), kVersion), QStringList());
        EXPECT_TRUE(u.CreateBackup());
    }
}
