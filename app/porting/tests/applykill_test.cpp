// An apply killed at any moment leaves every host file whole, as it was before or as the whole
// apply leaves it, and the next apply leaves no temporary file behind.
#include "foundation/atomicfile.h"
#include "hostfiles.h"
#include "testsupport/applyhostfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The files an apply writes: the host bundle, the bundle's settings and the host's preferences.
std::map<QString, QByteArray> hostState(bool withTemporaries = false)
{
    Utility &u = Utility::sharedInstance();
    std::map<QString, QByteArray> files;
    QDirIterator it(u.logicProApplicationPath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths << u.logicFrameworkAssetPlistPaths().value(core::kPluginHelper)
          << ColorizeThemeHelper::hostPreferencesFile();
    // Unless the caller asks for them, temporaries are dropped, so two states compare on finished
    // files alone. A file that cannot be opened is missing from the map, just as a deleted one is.
    for (const QString &path : paths) {
        if (!withTemporaries && atomicfile::isTemporaryName(QFileInfo(path).fileName()))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files[path] = f.readAll();
    }
    return files;
}

// Removal comes first and lists temporaries too, so leftovers of a killed run inside the bundle go
// before the saved bytes are written back in place. A failed ASSERT leaves this function but not
// the test that called it.
void putState(const std::map<QString, QByteArray> &state)
{
    for (const auto &[path, bytes] : hostState(true)) {
        if (!state.count(path))
            QFile::remove(path);
    }
    for (const auto &[path, bytes] : state) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
}

// Looks through the whole folders of the settings and the preferences, where hostState reads just
// one file each. Folders are listed as well as files, so a temporary folder left behind is found
// too.
QStringList temporariesLeft()
{
    Utility &u = Utility::sharedInstance();
    QStringList found;
    for (const QString &folder :
         {u.logicProApplicationPath(),
          QFileInfo(u.logicFrameworkAssetPlistPaths().value(core::kPluginHelper)).absolutePath(),
          QFileInfo(ColorizeThemeHelper::hostPreferencesFile()).absolutePath()}) {
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (atomicfile::isTemporaryName(QFileInfo(path).fileName()))
                found << path;
        }
    }
    return found;
}

// Runs the apply in a process of its own; killed after `killAfterMs` when given.
int runApply(std::optional<qint64> killAfterMs = std::nullopt)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(TINTORA_APPLY_DRIVER),
            {Utility::sharedInstance().logicProApplicationPath(), "Fixture.qorvt"});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // an int.
    EXPECT_TRUE(p.waitForStarted());
    if (killAfterMs) {
        QThread::msleep(quint64(*killAfterMs));
        p.kill(); // SIGKILL
    }
    p.waitForFinished(-1);
    // A killed process gives -1. A run that ended before the kill reached it gives its own exit
    // code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(ApplyKilled, everyFileIsBeforeOrAfterAndTheNextApplyLeavesNoTemporary)
{
    Utility &u = applyfixture::startGeneratedHost("12.0.1");
    applyfixture::writeFixtureTheme();
    testsupport::writeHostPreferences(
        {{"TracksBackgroundMode", PlistValue(1)}, {"PianoRollColor", PlistValue(2)}});
    const auto before = hostState();

    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(runApply(), 0);
    const qint64 wholeRun = timer.elapsed();
    const auto after = hostState();
    // If the apply changed nothing, the check for before or after below would pass without proving
    // anything.
    ASSERT_NE(before, after);
    EXPECT_TRUE(temporariesLeft().isEmpty());

    constexpr int kMoments = 8;
    for (int i = 1; i <= kMoments; ++i) {
        // Spreads the kills inside the measured run: with 900 ms they fall at 100, 200 and so on
        // up to 800 ms.
        const qint64 at = wholeRun * i / (kMoments + 1);
        SCOPED_TRACE(testing::Message() << "killed after " << at << " of " << wholeRun << " ms");
        // The round before ended with a whole apply, so the host has to be put back first.
        putState(before);
        // The result is not checked, since a faster run may finish before its kill.
        runApply(at);
        for (const auto &[path, bytes] : hostState()) {
            const bool asBefore = before.count(path) && before.at(path) == bytes;
            const bool asAfter = after.count(path) && after.at(path) == bytes;
            EXPECT_TRUE(asBefore || asAfter) << path.toStdString();
            EXPECT_TRUE(hostfiles::decodesAsItsKind(path)) << path.toStdString();
        }
        // The loop above sees just the files that still exist, so a lost one would go unnoticed
        // there.
        for (const auto &[path, bytes] : before) {
            // A file of the host is never missing; only Tintora's group images may not exist yet.
            if (!hostfiles::isPluginGroupImageName(QFileInfo(path).fileName())) {
                EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
            }
        }
        // Starts from whatever the killed run left, without putState, and must still reach the
        // same end state.
        ASSERT_EQ(runApply(), 0);
        EXPECT_EQ(temporariesLeft(), QStringList());
        EXPECT_TRUE(hostState() == after);
    }
    (void)u;
}
