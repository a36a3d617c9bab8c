// The applied-theme state file: its two keys from the selected-theme default, a whole file for a
// reader in another process at every moment, and the in-host bundle reading what was published.
#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"
#include "gridsettingsreader.h"
#include "themestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A missing or unreadable state comes back as an empty dictionary, which fails the comparisons
// instead of stopping the test.
PlistDict readState()
{
    return plist::readDictionaryFile(ThemeState::fileURL()).value_or(PlistDict());
}

// Runs publish() over the kinds of value the default can hold. Only a string counts as a theme
// name, and only the exact spelling "Default" sets the flag.
TEST(ThemeState, publish_writesTheSelectedThemeAndWhetherItIsDefault)
{
    const struct
    {
        const char *name;
        PlistValue stored; // null: absent
        QString applied;
        bool isDefault;
    } cases[] = {
        {"absent", PlistValue(), QStringLiteral("Default"), true},
        {"Default", PlistValue("Default"), QStringLiteral("Default"), true},
        {"lower-case default is another theme", PlistValue("default"), QStringLiteral("default"), false},
        {"a theme", PlistValue("Midnight"), QStringLiteral("Midnight"), false},
        {"a number counts as absent", PlistValue(qint64(3)), QStringLiteral("Default"), true},
        {"a boolean counts as absent", PlistValue(false), QStringLiteral("Default"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults &defaults = UserDefaults::standard();
        // A null entry stands for no stored value, so the key is removed; otherwise the previous
        // case's value would still be there.
        if (c.stored.isNull())
            ASSERT_TRUE(defaults.remove(QStringLiteral("kLastSelectedTheme")));
        else
            ASSERT_TRUE(defaults.setObject(QStringLiteral("kLastSelectedTheme"), c.stored));
        ASSERT_TRUE(ThemeState::publish());
        const PlistDict expected{{QStringLiteral("appliedTheme"), PlistValue(c.applied)},
                                 {QStringLiteral("isDefaultTheme"), PlistValue(c.isDefault)}};
        EXPECT_EQ(readState(), expected);
        // The type is checked on its own because the reader process accepts a state as whole only
        // when this key is a boolean.
        EXPECT_TRUE(readState().value(QStringLiteral("isDefaultTheme")).isBool());
    }
    // XML, as the other deliverables read it.
    QFile file(ThemeState::fileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));
}

TEST(ThemeState, publish_createsMissingFolders)
{
    const QString folder = QFileInfo(ThemeState::fileURL()).path();
    EXPECT_EQ(folder, exchange::supportFolder());
    // Takes away the support folder and its parent, so publish() has to create more than one
    // level.
    QDir(QFileInfo(folder).path()).removeRecursively(); // Application Support itself
    ASSERT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(ThemeState::publish());
    // "Default" holds whether nothing is stored or the boolean from the last case above still is,
    // as neither counts as a theme name.
    EXPECT_EQ(readState().value(QStringLiteral("appliedTheme")), PlistValue("Default"));
}

// Publishes a thousand times while a second process keeps reading the same file, then checks the
// counts that process printed.
TEST(ThemeState, readerInAnotherProcess_neverSeesAPartialFile)
{
    EXPECT_TRUE(
        UserDefaults::standard().setObject(QStringLiteral("kLastSelectedTheme"), PlistValue("Default")));
    // The file exists before the reader starts, so there is something to read from its first pass
    // on.
    ASSERT_TRUE(ThemeState::publish());
    const QString stop = QDir::tempPath() + QStringLiteral("/stop-reading");
    QProcess reader;
    reader.start(QStringLiteral(THEMESTATE_READER), {ThemeState::fileURL(), stop});
    ASSERT_TRUE(reader.waitForStarted());
    // The reader prints "ready" just before its loop; waiting for it lets the reads overlap the
    // writes below.
    ASSERT_TRUE(reader.waitForReadyRead(60'000));
    ASSERT_EQ(reader.readLine().trimmed(), "ready");

    // Names of different lengths, so a torn file would not parse or would mix two states.
    const QString names[] = {QStringLiteral("Default"),
                             QStringLiteral("A much longer theme name than the other"), QStringLiteral("x")};
    for (int i = 0; i < 1000; ++i) {
        // The index cycles 0, 1, 2, so each publish replaces a state of another length; the last
        // one, i = 999, is "Default" again.
        EXPECT_TRUE(UserDefaults::standard().setObject(QStringLiteral("kLastSelectedTheme"),
                                                       PlistValue(names[i % 3])));
        ASSERT_TRUE(ThemeState::publish());
    }
    // The reader looks for this file before each pass and ends once it is there.
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(reader.waitForFinished(120'000));
    ASSERT_EQ(reader.exitCode(), 0);
    const QString report = QString::fromUtf8(reader.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("reads=(\\d+) complete=(\\d+) broken=(\\d+)")).match(report);
    ASSERT_TRUE(m.hasMatch()) << report.toStdString();
    const qint64 reads = m.captured(1).toLongLong(), complete = m.captured(2).toLongLong(),
                 broken = m.captured(3).toLongLong();
    // Without this, a reader that never opened the file would pass the next check with 0 equal to
    // 0.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(complete, reads);
    // Not implied by the line above: after its first successful open the reader also counts a
    // failed open as broken, and such a pass is not among the reads.
    EXPECT_EQ(broken, 0);
}

// Checks both sides against each other: what publish() writes is what the in-host reader makes of
// it.
TEST(ThemeState, bundleReader_seesWhatWasPublished)
{
    // "Default" comes back at the end, so the answer has to turn from false to true again; a
    // reader holding on to an earlier answer would fail.
    for (const char *name : {"Default", "Midnight", "default", "Default"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(
            UserDefaults::standard().setObject(QStringLiteral("kLastSelectedTheme"), PlistValue(name)));
        ASSERT_TRUE(ThemeState::publish());
        EXPECT_EQ(QorvGridSettingsReader::isDefaultTheme(), QLatin1String(name) == QLatin1String("Default"));
    }
}

} // namespace
