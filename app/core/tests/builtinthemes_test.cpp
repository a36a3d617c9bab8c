/*
 * Checks the shipped theme files and how they reach the user's theme folder. The first two tests
 * read the real built-in folder: each theme must be complete, differ clearly from the others and
 * fit the default tree. The last two build a scratch bundle and earlier user folders, run the
 * start-up load and compare the resulting files. Their fixtures must be written before
 * loadFromHost(), because that call does the copying.
 */
#include "common/hexstring.h"
#include "foundation/bundle.h"
#include "testsupport/modelfixture.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// A file that cannot be opened reads as empty text, so a missing copy shows up as a failed
// comparison in the calling test.
QString readText(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void writeText(const QString &path, const QByteArray &text)
{
    writeBytes(path, text);
}

// Paths are relative and sorted because QDirIterator promises no order; the result can then be
// compared with a literal list.
QStringList relativeFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Key path -> value of a shipped theme.
PlistDict shippedValues(const QString &file)
{
    // Stays empty when the file cannot be read, so callers that need values must check for that
    // themselves.
    PlistDict values;
    const auto dict = NSTreeNodeUtility::readDictionaryFromFile(file);
    if (dict)
        NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(values, *dict, nullptr);
    return values;
}

} // namespace

TEST(BuiltInThemes, shipAtLeastEightDistinctCompleteThemes)
{
    const QString folder = NSTreeNodeUtility::builtInThemeFolder();
    const QStringList files = QDir(folder).entryList({"*.qorvt"}, QDir::Files);
    // Stops the test here, since with no files the loops below would pass without checking
    // anything.
    ASSERT_GE(files.size(), 8) << folder.toStdString();
    std::vector<PlistDict> themes;
    for (const QString &name : files) {
        const auto dict = NSTreeNodeUtility::readDictionaryFromFile(folder + "/" + name);
        ASSERT_TRUE(dict) << name.toStdString();
        EXPECT_EQ(dict->value("Version"), PlistValue("5.19")) << name.toStdString();
        const PlistDict values = shippedValues(folder + "/" + name);
        EXPECT_GE(values.size(), 150) << name.toStdString();
        for (const auto &[keyPath, value] : values) {
            if (value.isString()) {
                EXPECT_TRUE(HexString::fromString(value.toString(), true))
                    << name.toStdString() << " " << keyPath.toStdString();
            }
        }
        themes.push_back(values);
    }
    // Distinct: any two themes disagree on most of their colours.
    for (size_t i = 0; i < themes.size(); ++i) {
        for (size_t j = i + 1; j < themes.size(); ++j) {
            int same = 0;
            for (const auto &[keyPath, value] : themes[i])
                same += themes[j].value(keyPath) == value;
            // Stricter than a plain majority: with 150 values the limit is 150 / 4 = 37, so at
            // most 36 may be equal. The limit comes from the first theme of the pair.
            EXPECT_LT(same, themes[i].size() / 4)
                << files[qsizetype(i)].toStdString() << " vs " << files[qsizetype(j)].toStdString();
        }
    }
}

TEST(BuiltInThemes, loadOverTheShippedDefaultTree)
{
    // The build generates the default tree; its absence is a broken generator, not a case to skip.
    ASSERT_FALSE(Bundle::main().pathForResource("data", "bin").isEmpty())
        << "no data.bin in the built bundle's resources";
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const NSTreeNode::Ptr defaults = u.defaultTree();
    ASSERT_TRUE(defaults);
    const QString folder = NSTreeNodeUtility::builtInThemeFolder();
    for (const QString &name : QDir(folder).entryList({"*.qorvt"}, QDir::Files)) {
        const PlistDict values = shippedValues(folder + "/" + name);
        // Collected rather than asserted one by one, so a failure names every unknown key path of
        // the theme at once.
        QStringList unknown;
        for (const auto &[keyPath, value] : values) {
            if (!NSTreeNodeUtility::treeNodeForKeyPath(defaults.get(), keyPath))
                unknown << keyPath;
        }
        EXPECT_TRUE(unknown.isEmpty()) << name.toStdString() << ": " << unknown.join(", ").toStdString();
        const NSTreeNode::Ptr tree = u.treeFromTheme(folder + "/" + name);
        ASSERT_TRUE(tree) << name.toStdString();
    }
}

TEST(BuiltInThemes, firstUseTakesThePreviousFolderThenTheMissingBuiltIns)
{
    const QString resources = useScratchBundle();
    const QString builtIn = resources + "/theme";
    writeText(builtIn + "/A.qorvt", "built-in A");
    writeText(builtIn + "/C.qorvt", "built-in C");
    // The subfolder and the upper-case extension are deliberate: this file must be copied, while
    // notes.txt must not.
    writeText(builtIn + "/Extra/D.QORVT", "built-in D");
    writeText(builtIn + "/notes.txt", "not a theme");
    // Made read-only so that the later check proves the copy does not keep this permission.
    QFile::setPermissions(builtIn + "/C.qorvt", QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    const QString support = standardpaths::applicationSupport() + "/Tintora";
    writeText(support + "/ThemesV2/A.qorvt", "user's A");
    writeText(support + "/ThemesV2/B.qorvt", "user's B");
    writeText(support + "/ThemesV2/Folder/E.qorvt", "in a subfolder");

    NSTreeNodeUtility utility;
    utility.loadFromHost(); // start-up's load fills the folder
    const QString themes = Utility::sharedInstance().getThemeFolderPath();
    // A and B come from the top level of the previous folder, while C and D fill the gaps from the
    // bundle. E sits in a subfolder of the previous folder and is not taken. B, which has no
    // built-in namesake, also appears under CustomThemeBackup.
    EXPECT_EQ(relativeFiles(themes),
              (QStringList{"A.qorvt", "B.qorvt", "C.qorvt", "CustomThemeBackup/B.qorvt", "Extra/D.QORVT"}));
    EXPECT_EQ(readText(themes + "/A.qorvt"), "user's A");
    EXPECT_EQ(readText(themes + "/C.qorvt"), "built-in C");
    EXPECT_TRUE(QFileInfo(themes + "/C.qorvt").isWritable()) << "the user's copy can be edited";
    // The previous folder must be unchanged: its themes are copied, not moved.
    EXPECT_EQ(relativeFiles(support + "/ThemesV2"), (QStringList{"A.qorvt", "B.qorvt", "Folder/E.qorvt"}));

    // Later starts keep the user's edits and bring back only what is missing.
    writeText(themes + "/C.qorvt", "edited C");
    QFile::remove(themes + "/Extra/D.QORVT");
    writeText(support + "/ThemesV2/F.qorvt", "later previous theme");
    // Calls the copying step directly, as a later start would find the folder: C edited, D deleted
    // and a new F in the previous folder.
    utility.CopyDefaulThemes();
    EXPECT_EQ(readText(themes + "/C.qorvt"), "edited C");
    EXPECT_EQ(readText(themes + "/Extra/D.QORVT"), "built-in D");
    EXPECT_FALSE(QFileInfo::exists(themes + "/F.qorvt"))
        << "the previous folder counts only while the folder is empty";
}

TEST(BuiltInThemes, previousFolderIsIgnoredOnceTheFolderHoldsAnything)
{
    const QString resources = useScratchBundle();
    writeText(resources + "/theme/A.qorvt", "built-in A");
    const QString support = standardpaths::applicationSupport() + "/Tintora";
    // The file is not even a theme, yet it is enough to make the folder count as used. B must then
    // stay out, while the missing built-in A still arrives.
    writeText(support + "/ThemesV3_0/unrelated.txt", "x");
    writeText(support + "/ThemesV2/B.qorvt", "user's B");
    NSTreeNodeUtility().loadFromHost();
    EXPECT_EQ(relativeFiles(support + "/ThemesV3_0"), (QStringList{"A.qorvt", "unrelated.txt"}));
}
