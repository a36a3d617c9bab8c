// The template file: seeding, loading, changes kept only when written, and single exported
// templates of the kind's extension and shape.
#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "templateset.h"
#include "testsupport/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A kind whose templates are plain dictionaries. Its seed does not exist, so the only templates in
// these tests are those they store themselves.
TemplateSet::Kind dictionaryKind()
{
    return {QStringLiteral("TestTemplates"), QStringLiteral("NoSuchSeed.plist"), QStringLiteral("tnts"),
            [](const PlistValue &value) {
                return value.isDict();
            }};
}

// Two templates with different content, so that a mix-up of names or values shows in the
// comparisons.
const PlistDict kRed{{"Hue", PlistValue(qint64(0))}};
const PlistDict kBlue{{"Hue", PlistValue(qint64(240))}};

// A file in the home folder holding `bytes`; its path.
QString fileWith(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir::home().filePath(name);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? path : QString();
}

} // namespace

// Follows the file through two additions and a removal, comparing its content with the set and
// then with a second set that knows the templates only from the file.
TEST(TemplateSet, storeAndRemove_writeTheWholeFile_andAReadingGetsThemBack)
{
    TemplateSet set(dictionaryKind());
    EXPECT_EQ(set.path(), exchange::supportFolder() + QStringLiteral("/TestTemplates"));
    ASSERT_TRUE(set.store(QStringLiteral("red"), PlistValue(kRed)));
    ASSERT_TRUE(set.store(QStringLiteral("Blue"), PlistValue(kBlue)));
    EXPECT_EQ(set.names(), QStringList({"Blue", "red"}));
    EXPECT_EQ(plist::readDictionaryFile(set.path()).value_or(PlistDict()),
              (PlistDict{{"red", PlistValue(kRed)}, {"Blue", PlistValue(kBlue)}}));
    ASSERT_TRUE(set.remove(QStringLiteral("red")));
    // A fresh set is empty until load(), so what it shows afterwards can only come from the file.
    TemplateSet again(dictionaryKind());
    again.load();
    EXPECT_EQ(again.templates(), (PlistDict{{"Blue", PlistValue(kBlue)}}));
    // No seed resource: an existing file or not, nothing is written.
    ASSERT_TRUE(again.installDefaults());
    // Still the one loaded template: installDefaults() returned early because the file exists.
    EXPECT_EQ(again.templates().size(), 1);
}

// A change that cannot be written is taken back: the set keeps saying what the file holds.
TEST(TemplateSet, changeThatCannotBeWritten_isAFailure_andTakenBack)
{
    TemplateSet set(dictionaryKind());
    ASSERT_TRUE(set.store(QStringLiteral("red"), PlistValue(kRed)));
    const PlistDict before = set.templates();
    // Declared outside the block so that the results outlive the limit and are checked once files
    // can be written again.
    std::optional<Result<void>> stored, removed;
    {
        // Lets no file grow past zero bytes until the end of the block, which makes both saves
        // fail.
        const testsupport::FileSizeLimit noWrites(0);
        stored = set.store(QStringLiteral("Blue"), PlistValue(kBlue));
        removed = set.remove(QStringLiteral("red"));
    }
    ASSERT_FALSE(*stored);
    // The message has to name the file, since the user is shown this text.
    EXPECT_TRUE(stored->error().contains(QStringLiteral("TestTemplates"))) << stored->error().toStdString();
    EXPECT_FALSE(*removed);
    // One comparison covers both changes: "Blue" must not have stayed and "red" must not have
    // gone.
    EXPECT_EQ(set.templates(), before);
    // The file on disk must be intact as well: a failed write may not truncate it.
    EXPECT_EQ(plist::readDictionaryFile(set.path()).value_or(PlistDict()), before);
}

TEST(TemplateSet, readExported_takesTheKindsExtensionAndShapeOnly)
{
    const TemplateSet set(dictionaryKind());
    // The upper-case extension checks that "TNTS" is taken for "tnts", while the name keeps its
    // own case.
    const QString blue = QDir::home().filePath(QStringLiteral("Blue.TNTS"));
    ASSERT_TRUE(set.writeExported(blue, PlistValue(kBlue)));
    const auto read = set.readExported(blue);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first, QStringLiteral("Blue"));
    EXPECT_EQ(read->second, PlistValue(kBlue));
    // Each entry fails at a different step of readExported(): the extension, the shape (a list
    // where a dictionary is wanted), the parsing and the reading of the file.
    const struct
    {
        const char *name;
        QString file;
    } refused[] = {
        {"another extension", fileWith(QStringLiteral("Blue.plist"), plist::serialize(PlistValue(kBlue)))},
        {"another shape", fileWith(QStringLiteral("List.tnts"), plist::serialize(PlistValue(PlistArray{})))},
        {"no property list", fileWith(QStringLiteral("Junk.tnts"), "junk")},
        {"no file", QDir::home().filePath(QStringLiteral("Missing.tnts"))},
    };
    for (const auto &r : refused) {
        // Names the entry in a failure message, as all of them share one expectation.
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(set.readExported(r.file));
    }
}
