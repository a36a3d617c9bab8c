/*
 * Checks how codes are parsed, how bundles are found on disk and how three codes are written as an
 * identifier. The discovery tests write bundles into the user's folder, and one also into a
 * temporary system folder, then compare the names findAll returns, so that one list shows both
 * what was kept and in which order.
 */
#include "common/pluginid.h"
#include "components/components.h"
#include "foundation/standardpaths.h"
#include "testsupport/componentfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using componentfixture::entry;
using componentfixture::writeBundle;

namespace {

// A system folder of the test's own; the shared main restores the environment after each case.
class ComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running against a folder that was not
        // made.
        ASSERT_TRUE(system.isValid());
        qputenv("TINTORA_SYSTEM_COMPONENTS_DIR", system.path().toUtf8());
    }

    // A component without a name still takes a place in the list, so a lost component and a lost
    // name look different.
    static QStringList names(const std::vector<components::Component> &found)
    {
        QStringList out;
        for (const auto &c : found)
            out << c.name.value_or(QStringLiteral("<none>"));
        return out;
    }

    // Deleted with its contents when the fixture object goes, after each test.
    QTemporaryDir system;
};

} // namespace

TEST(ComponentCodes, textAndIntegerCodes_orNoneWhenInvalid)
{
    struct Case
    {
        const char *label;
        PlistValue value;
        std::optional<std::uint32_t> code;
    };
    // In the Latin-1 row, the UTF-8 pairs C3 BF and C2 80 are the characters U+00FF and U+0080,
    // giving the bytes FF 80 61 62. The literals are split because a, b and c are hex digits and
    // would otherwise extend the escape before them.
    const Case cases[] = {
        {"four letters, high byte first", "aufx", 0x61756678u},
        {"Latin-1 characters are single bytes",
         QString::fromUtf8("\xC3\xBF\xC2\x80"
                           "ab"),
         0xFF806162u},
        {"zero integer", qint64(0), 0u},
        {"largest integer", qint64(4294967295), 0xFFFFFFFFu},
        {"three characters", "abc", std::nullopt},
        {"five characters", "abcde", std::nullopt},
        {"a character above U+00FF",
         QString::fromUtf8("ab\xC4\x80"
                           "c"),
         std::nullopt},
        {"negative integer", qint64(-1), std::nullopt},
        {"integer above 32 bits", qint64(4294967296), std::nullopt},
        {"real", 1.0, std::nullopt},
        {"boolean", true, std::nullopt},
        {"missing", PlistValue(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(components::codeFromValue(c.value), c.code);
    }
}

TEST_F(ComponentsTest, findAll_userFolderFirstBundlesByFileNameEntriesInArrayOrder)
{
    const QString user = standardpaths::audioComponents();
    writeBundle(user, "b", {entry("aufx", "bbb1", "Acme", "b one"), entry("aufx", "bbb2", "Acme", "b two")});
    writeBundle(user, "a", {entry("aufx", "aaa1", "Acme", "a one")});
    // Differs from "b" only in case, so this needs a file system that tells the two apart.
    writeBundle(user, "B", {entry("aufx", "BBB1", "Acme", "B one")});
    writeBundle(system.path(), "0", {entry("aumf", "sys1", "Acme", "system one")});
    // Equal codes are not merged.
    writeBundle(system.path(), "1", {entry("aumf", "sys1", "Acme", "system again")});
    // Not a component bundle.
    writeBundle(user, "c", {});
    // A folder like the bundles, so it is the name filter that leaves it out.
    QDir().mkpath(user + "/notes.txt");

    const auto found = components::findAll();
    EXPECT_EQ(names(found), QStringList({"B one", "a one", "b one", "b two", "system one", "system again"}));
    ASSERT_EQ(found.size(), 6u);
    // "bbb1" is 62 62 62 31 and "Acme" is 41 63 6D 65. Index 2 is the first entry of "b", after
    // "B" and "a".
    EXPECT_EQ(found[2].description, (components::Description{0x61756678u, 0x62626231u, 0x41636D65u}));
    EXPECT_EQ(found[2].bundlePath, user + "/b.component");
}

TEST_F(ComponentsTest, badBundlesAndEntries_giveNoComponentsButAnUnreadableNameStaysAComponent)
{
    const QString user = standardpaths::audioComponents();
    const QString garbage = writeBundle(user, "garbage", {});
    QFile file(garbage + "/Contents/Info.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a property list");
    file.close();
    // A bundle with a Contents folder but no Info.plist in it.
    QDir().mkpath(user + "/noinfo.component/Contents");
    // Three entries have valid codes and stay: "ok01", "ok04" and "ok05". The last two lack a
    // usable name, one missing and one an integer.
    PlistArray entries = {
        entry("aufx", "ok01", "Acme", "kept"),
        entry("aufx", "bad", "Acme", "short subtype"),
        entry(qint64(-5), "ok02", "Acme", "negative type"),
        entry("aufx", "ok03", PlistValue(), "no manufacturer"),
        entry("aufx", "ok04", "Acme", PlistValue()),
        entry("aufx", "ok05", "Acme", qint64(12)),
        "not a dictionary",
    };
    writeBundle(user, "mixed", entries);

    const auto found = components::findAll();
    EXPECT_EQ(names(found), QStringList({"kept", "<none>", "<none>"}));
}

TEST(PluginIdentifier, eightUpperCaseHexDigitsPerCodeInArgumentOrder)
{
    // The values cover letters, a set top bit and leading zeros: 0xabcdef must come out as
    // 00ABCDEF.
    EXPECT_EQ(pluginIDString(0x65636830u, 0x61756678u, 0x41636D65u), "0x65636830:0x61756678:0x41636D65");
    EXPECT_EQ(pluginIDString(0x80000000u, 0u, 0xFFFFFFFFu), "0x80000000:0x00000000:0xFFFFFFFF");
    EXPECT_EQ(pluginIDString(0xabcdefu, 1u, 0x0000000Au), "0x00ABCDEF:0x00000001:0x0000000A");
}
