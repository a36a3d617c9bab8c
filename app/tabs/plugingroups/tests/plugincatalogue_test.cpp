/*
 * Checks how installed audio components and a built-in list become a catalogue of plug-ins grouped
 * by maker, and how that catalogue is searched and shown. Component names are split into maker and
 * plug-in, gathered in a dictionary, then turned into sorted nodes; a direct route must give the
 * same result. The fixture supplies a temporary resource bundle for the built-in list, while
 * component bundles are written to the user's component folder. Lists and components have to be
 * written before the catalogue or the tab is made from them. The tab case follows the data
 * further, into the two outlines, the search field and a stored group.
 */
#include "common/pluginid.h"
#include "foundation/standardpaths.h"
#include "plugincatalogue.h"
#include "plugingrouptab.h"
#include "testsupport/componentfixture.h"
#include "testsupport/editorfixture.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace plugincatalogue;
using componentfixture::entry;
using componentfixture::writeBundle;

namespace {

constexpr std::uint32_t kAufx = 0x61756678; // "aufx"
constexpr std::uint32_t kAcme = 0x61636D65; // "acme"

// A resource bundle of the test's own and the user's component folder.
class PluginCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The variable points into the temporary directory, at a folder this fixture does not
        // create. It stays set for the process, and each SetUp replaces it with its own path.
        qputenv("TINTORA_SYSTEM_COMPONENTS_DIR", (dir.path() + "/system").toUtf8());
        QDir().mkpath(resourcesPath());
    }

    QString resourcesPath() const { return dir.path() + "/Test.app/Contents/Resources"; }
    // The result of fromPath is dereferenced unchecked, so this relies on the folders SetUp has
    // made.
    Bundle resources() const { return *Bundle::fromPath(dir.path() + "/Test.app"); }

    void writeBuiltInList(const PlistValue &list) const
    {
        // A failure here ends only this helper; the calling test is marked failed but goes on.
        ASSERT_TRUE(plist::writeFile(resourcesPath() + "/LogicProPluginList.plist", list));
    }

    static void install(const QString &bundle, const PlistArray &entries)
    {
        writeBundle(standardpaths::audioComponents(), bundle, entries);
    }

    static QStringList makers(const Catalogue &c)
    {
        QStringList out;
        for (const auto &node : c)
            out << node.name;
        return out;
    }

    // Flattens the tree to "maker/plug-in" in catalogue order, for example "Zyx/Delay", so one
    // comparison covers both grouping and order.
    static QStringList names(const Catalogue &c)
    {
        QStringList out;
        for (const auto &node : c)
            for (const auto &p : node.plugins)
                out << node.name + "/" + p.name;
        return out;
    }

    // GoogleTest makes a new fixture for each test, so each gets an empty directory, which is
    // removed with its contents afterwards.
    QTemporaryDir dir;
};

} // namespace

TEST(PluginCatalogueNames, splitAtTheFirstColon)
{
    struct Case
    {
        const char *name, *maker, *plugin;
    };
    // A blank maker falls back to the second argument, so " : Delay" gives "acme" and "Delay". A
    // blank plug-in part keeps the whole name untrimmed, so "Acme : " stays as it is beside the
    // maker "Acme". Spaces and tabs are trimmed but a line feed is not, as the last row shows.
    const Case cases[] = {
        {"Acme: Echo Box", "Acme", "Echo Box"},
        {"Echo Box", "acme", "Echo Box"},
        {":", "acme", ":"},
        {" : Delay", "acme", "Delay"},
        {"Acme : ", "Acme", "Acme : "},
        {"A: B: C", "A", "B: C"},
        {"\tAcme\t:\tDelay\t", "Acme", "Delay"},
        {"Acme:\nDelay", "Acme", "\nDelay"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [maker, plugin] = splitComponentName(QString::fromUtf8(c.name), QStringLiteral("acme"));
        EXPECT_EQ(maker, QString::fromUtf8(c.maker));
        EXPECT_EQ(plugin, QString::fromUtf8(c.plugin));
    }
}

TEST(PluginCatalogueNames, codeTextStopsAtZeroAndReplacesInvalidBytes)
{
    EXPECT_EQ(fourCharCodeText(kAcme), "acme");
    // The byte 0x80 cannot start a UTF-8 character and becomes U+FFFD. The literal is in two
    // pieces because a hex escape would otherwise take the "c" of "cme" as one more digit.
    EXPECT_EQ(fourCharCodeText(0x80636D65), QString::fromUtf8("\xEF\xBF\xBD"
                                                              "cme"));
    // The bytes are 61 62 00 63: reading ends at the zero, so the last one is lost. In the next
    // value the zero comes first and nothing is left.
    EXPECT_EQ(fourCharCodeText(0x61620063), "ab");
    EXPECT_EQ(fourCharCodeText(0x00616263), "");
}

TEST_F(PluginCatalogueTest, installedEffects_byManufacturerWithCodesAndIdentifiers)
{
    writeBuiltInList(PlistArray{});
    // Of these seven, "aumu" is left out by its type and "ech4" because its name is a number.
    // "Echo Box" and ":" name no maker, so they go under the manufacturer code's text, "acme",
    // apart from the "Acme" of the names that do.
    install("echo",
            {entry("aufx", "echo", "acme", "Acme: Echo Box"), entry("aufx", "ech2", "acme", "Echo Box"),
             entry("aumf", "ech3", "acme", ":"), entry("aumu", "synt", "acme", "Acme: Synth"),
             entry("aufx", "ech4", "acme", qint64(7)), entry("aufx", "high", qint64(0x80636D65), "Echo High"),
             entry("aufx", qint64(0xF0000001), "acme", "Acme: Top Bit")});
    const PlistDict catalogue = installedEffectPlugins(resources());
    // Makers come in the order they are first met, with "Logic" added last; sorted by character,
    // "Logic" would stand before "acme".
    ASSERT_EQ(catalogue.keys(), QStringList({"Acme", "acme",
                                             QString::fromUtf8("\xEF\xBF\xBD"
                                                               "cme"),
                                             "Logic"}));
    const PlistArray acme = catalogue.value("Acme").toArray();
    ASSERT_EQ(acme.size(), 2);
    const PlistDict echo = acme.at(0).toDict();
    EXPECT_EQ(echo.value("name").toString(), "Echo Box");
    EXPECT_EQ(echo.value("type").toInteger(), qint64(kAufx));
    EXPECT_EQ(echo.value("subtype").toInteger(), qint64(0x6563686F));
    EXPECT_EQ(echo.value("manufacturer").toInteger(), qint64(kAcme));
    // Subtype, type, manufacturer; a top bit is still eight digits.
    EXPECT_EQ(echo.value("id").toString(), "0x6563686F:0x61756678:0x61636D65");
    // The subtype has its top bit set; treated as a signed 32-bit number it would be negative, so
    // this pins the unsigned form.
    EXPECT_EQ(acme.at(1).toDict().value("id").toString(), "0xF0000001:0x61756678:0x61636D65");
    EXPECT_EQ(catalogue.value("acme").toArray().size(), 2); // "Echo Box" and ":"
    EXPECT_EQ(catalogue.value("Logic").toArray().size(), 0);
}

TEST_F(PluginCatalogueTest, builtInList_replacesAnInstalledLogicManufacturer)
{
    PlistDict builtIn = entry(qint64(kAufx), qint64(0x65713031), qint64(0x73746E64), "Channel EQ");
    builtIn.insert("id", "builtin-eq");
    writeBuiltInList(PlistArray{builtIn});
    // The name's prefix makes "Logic" the maker of this installed component, so it competes for
    // the same key as the built-in list.
    install("logic", {entry("aufx", "fake", "acme", "Logic: Fake EQ")});
    const PlistDict catalogue = installedEffectPlugins(resources());
    const PlistArray logic = catalogue.value("Logic").toArray();
    // One entry, not two: the built-in list takes the place of the installed entries and is not
    // merged with them.
    ASSERT_EQ(logic.size(), 1);
    EXPECT_EQ(logic.at(0).toDict().value("name").toString(), "Channel EQ");
}

TEST_F(PluginCatalogueTest, builtInList_missingOrMalformed_isEmptyWithItsLine)
{
    struct Case
    {
        const char *label;
        std::function<void()> prepare;
        const char *line;
    };
    const Case cases[] = {
        {"missing", [] {}, "pluginmapping.plist not found\n"},
        {"not a property list",
         [&] {
             // The file object ends with the lambda, which closes it and writes out the bytes
             // before the catalogue is read.
             QFile f(resourcesPath() + "/LogicProPluginList.plist");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("<<<");
         },
         "Failed to read pluginmapping.plist\n"},
        {"a dictionary", [&] { writeBuiltInList(PlistDict()); }, "Failed to read pluginmapping.plist\n"},
        {"an array holding text", [&] { writeBuiltInList(PlistArray{"EQ"}); },
         "Failed to read pluginmapping.plist\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one directory, so the list left by the previous one must go first. On
        // the first pass there is nothing to remove.
        QFile::remove(resourcesPath() + "/LogicProPluginList.plist");
        c.prepare();
        // Capture starts after the preparation and the text is compared whole, so any further
        // output from the call would fail the case.
        testing::internal::CaptureStdout();
        const PlistDict catalogue = installedEffectPlugins(resources());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // An absent key would also convert to an empty array; this check shows that "Logic" is
        // there even when the list cannot be read.
        ASSERT_TRUE(catalogue.value("Logic").isArray());
        EXPECT_TRUE(catalogue.value("Logic").toArray().isEmpty());
    }
}

TEST(PluginCatalogueBuild, sortsCaseInsensitivelyAndFillsMistypedFields)
{
    PlistDict plugins;
    plugins.insert("beta", PlistArray{entry("a", "b", "c", "zed")});
    plugins.insert("Alpha", PlistArray{entry("a", "b", "c", "Bee"), entry("a", "b", "c", "apple")});
    // A maker without plug-ins still gets a node, as the expected list of makers shows.
    plugins.insert("ALPHA2", PlistArray{});
    PlistDict odd;
    odd.insert("name", qint64(3));
    odd.insert("type", qint64(kAufx));
    // A real number with a whole value is accepted as a code, so 1.0 becomes 1, while the 1.5
    // below becomes 0.
    odd.insert("subtype", 1.0);
    odd.insert("manufacturer", qint64(-1));
    PlistDict big;
    big.insert("name", "Big");
    // This is one more than 32 bits can hold. It gives 0, as does the -1 above, so the two are
    // pinned as out of range.
    big.insert("type", qint64(0x100000000));
    big.insert("subtype", 1.5);
    plugins.insert("Logic", PlistArray{odd, big});

    const Catalogue c = buildCatalogue(plugins);
    QStringList makers;
    for (const auto &node : c)
        makers << node.name;
    // Compared by character code, "ALPHA2" would come before "Alpha" and "Logic" before "beta".
    EXPECT_EQ(makers, QStringList({"Alpha", "ALPHA2", "beta", "Logic"}));
    ASSERT_EQ(c[0].plugins.size(), 2u);
    EXPECT_EQ(c[0].plugins[0].name, "apple");
    EXPECT_EQ(c[0].plugins[1].name, "Bee");
    // Mistyped: "Unknown", codes 0; without "id" the installed component's identifier.
    ASSERT_EQ(c[3].plugins.size(), 2u);
    EXPECT_EQ(c[3].plugins[0], (PluginInfo{"Big", 0, 0, 0, "0x00000000:0x00000000:0x00000000"}));
    // The subtype leads the identifier, hence the 1 in front. Sorting uses the filled-in name, so
    // "Unknown" follows "Big" although it was inserted first.
    EXPECT_EQ(c[3].plugins[1], (PluginInfo{"Unknown", kAufx, 1, 0, "0x00000001:0x61756678:0x00000000"}));
}

TEST(PluginCatalogueSearch, byNameOrManufacturer_trimmedAndCaseBlind)
{
    const Catalogue all = {
        {"Acme", {{"Echo Delay", 0, 0, 0, "1"}, {"Reverb", 0, 0, 0, "2"}}},
        {"Delayworks", {{"Flanger", 0, 0, 0, "3"}, {"Chorus", 0, 0, 0, "4"}}},
        {"Zed", {{"Tape delay", 0, 0, 0, "5"}, {"EQ", 0, 0, 0, "6"}}},
    };
    const auto ids = [](const Catalogue &c) {
        QStringList out;
        for (const auto &node : c)
            for (const auto &p : node.plugins)
                out << node.name + ":" + p.id;
        return out;
    };
    // A match on the maker keeps all its plug-ins, so "Delayworks" brings both of its own though
    // neither is called a delay. Under "Acme" and "Zed" only the plug-ins that match remain.
    const QStringList delay = {"Acme:1", "Delayworks:3", "Delayworks:4", "Zed:5"};
    EXPECT_EQ(ids(filterCatalogue(all, "delay")), delay);
    EXPECT_EQ(ids(filterCatalogue(all, "  DELAY\n")), delay);
    EXPECT_EQ(ids(filterCatalogue(all, "acme")), QStringList({"Acme:1", "Acme:2"}));
    // Makers left with no match are dropped, not kept as empty nodes.
    EXPECT_TRUE(filterCatalogue(all, "nothing like it").empty());
    // Text that is blank once trimmed counts as no search, and the catalogue comes back unchanged.
    EXPECT_EQ(filterCatalogue(all, " \n"), all);
}

TEST_F(PluginCatalogueTest, tab_outlinesShowTheFilteredCatalogueAndTheSelectedGroupsInstalledMembers)
{
    // Codes have four characters, so three-letter makers are padded with a space; that space is
    // the final 20 in 0x5A797820 below.
    install("a", {entry("aufx", "eq01", "Zyx ", "Zyx: EQ"), entry("aufx", "dly1", "Zyx ", "Zyx: Delay"),
                  entry("aufx", "rvb1", "Qrs ", "Qrs: Reverb")});
    PluginGroupTab tab;
    tab.setupPluginViews();
    // Gives each maker with its number of rows, such as "Zyx(2)", and checks on the way that
    // makers with children are expanded, which also covers the outlines rebuilt after a search.
    const auto topRows = [](QTreeView *view) {
        QStringList out;
        auto *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex maker = model->index(r, 0);
            EXPECT_TRUE(model->rowCount(maker) == 0 || view->isExpanded(maker));
            out << maker.data().toString() + "(" + QString::number(model->rowCount(maker)) + ")";
        }
        return out;
    };
    const QStringList logic = makers(tab.allPluginsByManufacturer()).filter("Logic");
    ASSERT_EQ(logic.size(), 1);
    QStringList shown = topRows(tab.leftOutlineView());
    // The outline holds other makers too, "Logic" among them, so the case looks for its own rows
    // and does not compare the whole list.
    EXPECT_TRUE(shown.contains("Qrs(1)"));
    EXPECT_TRUE(shown.contains("Zyx(2)"));
    // No selection: the right outline is empty.
    EXPECT_EQ(tab.rightOutlineView()->model()->rowCount(), 0);

    // The outline is read straight after the text is set, with no turn of the event loop, so the
    // filter has to take effect at once.
    tab.pluginsSearchField()->setText("  DELAY\n");
    shown = topRows(tab.leftOutlineView());
    EXPECT_TRUE(shown.contains("Zyx(1)"));
    EXPECT_FALSE(shown.contains("Qrs(1)"));
    tab.pluginsSearchField()->setText("no such plug-in");
    EXPECT_EQ(tab.leftOutlineView()->model()->rowCount(), 0);
    tab.pluginsSearchField()->clear();
    EXPECT_EQ(tab.leftOutlineView()->model()->rowCount(), int(tab.allPluginsByManufacturer().size()));

    // A member no longer installed shows no row but stays in the group.
    const QString delay = pluginIDString(0x646C7931, kAufx, 0x5A797820);
    // The second identifier belongs to no component installed here, but has the same maker code,
    // so a count of 1 under "Zyx" shows that it was left out.
    const QSet<QString> members = {delay, "0x0BADC0DE:0x61756678:0x5A797820"};
    auto theme = editortest::openTheme({});
    PreviewModel model(theme);
    model.setPluginGroups(QString(PluginGroupTab::kPluginGroupsKeyPath),
                          {PluginGroup::initWithId(QUuid::createUuid(), "Group 1", {}, 0, members)});
    tab.setPreviewModel(&model);
    // Loading the groups selects the first.
    tab.reloadGroups();
    // The right outline follows the selection, so the checks below mean something only once a
    // group is selected.
    ASSERT_EQ(tab.selectedGroupIndex(), 0);
    EXPECT_EQ(topRows(tab.rightOutlineView()), QStringList({"Zyx(1)"}));
    EXPECT_EQ(names(tab.groupMemberTree()), QStringList({"Zyx/Delay"}));
    // Building the member tree must not prune the group: saving it after a plug-in was removed
    // from the machine would otherwise lose that member.
    EXPECT_EQ(tab.groups()[0]->pluginIDs(), members);
}

TEST_F(PluginCatalogueTest, directCatalogue_equalsTheOneBuiltFromTheDictionary)
{
    PlistDict noId = entry(qint64(kAufx), qint64(0x65713031), qint64(0x73746E64), "Channel EQ");
    // The second entry's name is a number. In the built-in list such an entry is kept, unlike an
    // installed component with a mistyped name, so "Logic" ends up with two plug-ins.
    writeBuiltInList(PlistArray{noId, entry(qint64(kAufx), "bad", qint64(1), qint64(5))});
    install("b", {entry("aufx", "echo", "acme", "Acme: Echo Box"), entry("aufx", "ech2", "acme", "Echo Box"),
                  entry("aufx", "fake", "acme", "Logic: Fake"), entry("aumf", "zz01", "acme", "beta: Z"),
                  entry("aufx", "aa01", "acme", "Alpha: b"), entry("aufx", "aa02", "acme", "Alpha: A")});
    const Catalogue direct = installedCatalogue(resources());
    // The two routes must agree on fallbacks and identifiers as well as on makers, so a rule
    // changed in one has to be changed in the other.
    EXPECT_EQ(direct, buildCatalogue(installedEffectPlugins(resources())));
    // "Acme" and "acme" are equal ignoring case; their order is not defined.
    EXPECT_EQ(makers(direct).mid(2), QStringList({"Alpha", "beta", "Logic"}));
    // Index 2 is "Alpha", after the two spellings of "Acme". Its "b" was installed first, yet "A"
    // leads because plug-ins are sorted by name.
    ASSERT_EQ(direct[2].plugins.size(), 2u);
    EXPECT_EQ(direct[2].plugins[0].name, "A");
    EXPECT_EQ(direct[4].plugins.size(), 2u); // the built-in list, not the installed "Fake"
}
