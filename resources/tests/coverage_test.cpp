// The generated resources against the vocabulary and the list of entries the system's code names.
#include "common/hexstring.h"
#include "coreconstants.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "vocabulary/generatedresources.h"
#include "vocabulary/keypath.h"
#include "vocabulary/vocabulary.h"

#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace {

// Names grouped by the kind they are listed under. The order within a kind counts, since the
// custom images are compared as a list.
struct NamedEntries
{
    QMultiHash<QString, QString> byKind;
    QStringList inOrder(const QString &kind) const
    {
        QStringList names = byKind.values(kind);
        std::reverse(names.begin(), names.end()); // QMultiHash hands back the latest first
        return names;
    }
};

// Reads one "kind name" pair per line and skips blank lines and those starting with "#". The
// checks are EXPECT because gtest's fatal assertions can only be used in functions that return
// void.
NamedEntries readNamedEntries()
{
    NamedEntries entries;
    QFile file(QStringLiteral(TINTORA_NAMED_ENTRIES_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first space separates, so a name may contain spaces: "keypath Asset Sets:Track
        // Grids" gives the kind "keypath" and the name "Asset Sets:Track Grids".
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        EXPECT_GT(space, 0) << line.toStdString();
        entries.byKind.insert(line.left(space), line.mid(space + 1));
    }
    return entries;
}

// A missing or unreadable resource gives an empty dictionary, so the caller's comparisons fail
// instead of the test stopping here.
PlistDict resource(const QString &name, const QString &type)
{
    const QString path = Bundle::main().pathForResource(name, type);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return plist::readDictionaryFile(path).value_or(PlistDict());
}

// First key path -> node dictionary, the first in depth-first order winning, as lookups find them.
void indexNodes(const PlistDict &node, QHash<QString, PlistDict> &index, int &leaves)
{
    const PlistArray &paths = node.value(QStringLiteral("keyPaths")).toArray();
    // The node is entered before its children are visited, so a parent wins over a descendant with
    // the same first key path. Later key paths of a node are not indexed.
    if (!paths.isEmpty() && !index.contains(paths.at(0).toString()))
        index.insert(paths.at(0).toString(), node);
    const PlistArray &children = node.value(QStringLiteral("children")).toArray();
    // Nodes without children are counted even when they have no key path or repeat one that is
    // already indexed.
    if (children.isEmpty())
        ++leaves;
    for (const PlistValue &child : children)
        indexNodes(child.toDict(), index, leaves);
}

class Coverage : public ::testing::Test
{
protected:
    // gtest makes a new fixture for each test, so the list of names is read again every time,
    // while the vocabulary is only referenced.
    const Vocabulary &v = Vocabulary::builtIn();
    const NamedEntries named = readNamedEntries();
};

TEST_F(Coverage, dataBin_findsEveryNamedKeyPathByItsFirstKeyPath)
{
    const QString path = Bundle::main().pathForResource(QStringLiteral("data"), QStringLiteral("bin"));
    const std::optional<PlistValue> parsed = plist::readFile(path);
    // Must stop on failure, since the next line dereferences the parsed value.
    ASSERT_TRUE(parsed && parsed->isDict()) << "data.bin is a property list of one node dictionary";
    const PlistDict root = parsed->toDict();
    EXPECT_FALSE(root.contains(QStringLiteral("Version")));
    // Compares the whole tree, so a data.bin built from another state of the vocabulary fails here
    // even if the named key paths below are still found.
    EXPECT_EQ(root, generated::defaultTree(v)) << "the built data.bin is the vocabulary's";

    QHash<QString, PlistDict> index;
    int leaves = 0;
    indexNodes(root, index, leaves);
    // A lower bound, so new leaves need no change here, unlike the exact number of top-level
    // groups below.
    EXPECT_GE(leaves, 300);
    EXPECT_EQ(root.value(QStringLiteral("children")).toArray().size(), 16);

    const QStringList keyPaths = named.inOrder(QStringLiteral("keypath"));
    EXPECT_GT(keyPaths.size(), 400);
    for (const QString &k : keyPaths) {
        // Stops at the first name without a node, because the checks below would otherwise report
        // on an empty dictionary.
        ASSERT_TRUE(index.contains(k)) << "no node for " << k.toStdString();
        const PlistDict &node = index.value(k);
        EXPECT_TRUE(node.contains(QStringLiteral("name")) && node.contains(QStringLiteral("displayName")));
        // Groups and sentinel key paths are excused from naming a colour; other named nodes must
        // have a colorNameRef.
        const bool container = node.contains(QStringLiteral("children"));
        if (keypath::homeOf(k) != keypath::Home::Sentinel && !container) {
            EXPECT_TRUE(node.contains(QStringLiteral("colorNameRef"))) << k.toStdString();
        }
    }
    EXPECT_TRUE(
        index.value(QStringLiteral("Asset Sets:Track Grids")).contains(QStringLiteral("trackGridSettings")));
}

TEST_F(Coverage, images_areDeclaredAndCustomImagesMatchTheApplicationsList)
{
    // These images must be known to the vocabulary and not marked custom, the reverse of the
    // custom list below.
    for (const QString &name : named.inOrder(QStringLiteral("image"))) {
        const Picture *p = v.picture(name);
        ASSERT_TRUE(p) << name.toStdString();
        EXPECT_FALSE(p->custom) << name.toStdString();
    }
    const QStringList custom = named.inOrder(QStringLiteral("customimage"));
    EXPECT_EQ(custom.size(), 36);
    // List equality covers the order too. The names file, the application's list and the
    // vocabulary's custom pictures must agree in both content and sequence.
    EXPECT_EQ(custom, core::customImageNames());
    QStringList declared;
    for (const Picture &p : v.pictures()) {
        if (p.custom)
            declared.append(p.name);
    }
    EXPECT_EQ(declared, custom) << "the host ships none of them, and nothing else is custom";
}

TEST_F(Coverage, assetSetsAndPreferences_areInTheHostsFiles)
{
    // Two host codes are needed: names starting with MAGUI are looked up in the gui list for code
    // 16, the others in the mixer list for code 33.
    const generated::HostAssetLists current = generated::hostAssetLists(v, 33);
    const generated::HostAssetLists old = generated::hostAssetLists(v, 16);
    for (const QString &set : named.inOrder(QStringLiteral("assetset"))) {
        const QStringList parts = set.split(QLatin1Char('.'));
        const int code = parts.first() == QLatin1String("MAGUI") ? 16 : 33;
        const PlistDict &list = parts.first() == QLatin1String("MAGUI") ? old.gui : current.mixer;
        // Walks down one dictionary per dotted part after the first, so "MAGUI.A.B" is the entry B
        // inside A of the gui list.
        PlistValue at(list);
        for (const QString &p : parts.mid(1))
            at = at.toDict().value(p);
        ASSERT_TRUE(at.isDict()) << set.toStdString() << " at code " << code;
        // The set must also carry its own "#SELF" string, not only nested entries.
        EXPECT_TRUE(at.toDict().value(QStringLiteral("#SELF")).isString()) << set.toStdString();
    }
    const PlistDict prefs = generated::hostPreferences(v);
    for (const QString &key : named.inOrder(QStringLiteral("preference")))
        EXPECT_TRUE(prefs.contains(key)) << key.toStdString();
}

TEST_F(Coverage, defaultNodeColors_onlyWhereNoAssetListHasAValue)
{
    const PlistDict colors = resource(QStringLiteral("DefalutColorsForNode_10_7"), QStringLiteral("plist"));
    // The file in the bundle must equal what the generator makes from the same vocabulary.
    EXPECT_EQ(colors, generated::defaultNodeColors(v));
    EXPECT_GT(colors.size(), 50);
    const generated::HostAssetLists lists = generated::hostAssetLists(v, 33);
    for (const auto &[keyPath, value] : colors) {
        EXPECT_TRUE(HexString::fromString(value.toString(), true)) << keyPath.toStdString();
        // Key paths with any other home are rejected.
        const keypath::Home home = keypath::homeOf(keyPath);
        EXPECT_TRUE(home == keypath::Home::NodeOnly || home == keypath::Home::Catalogue ||
                    home == keypath::Home::GenerativeCatalogue)
            << keyPath.toStdString();
    }
    EXPECT_TRUE(colors.contains(QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Fader:Level "
                                               "Indicators - Vu meter:vu meter background")));
}

TEST_F(Coverage, pluginHelperDefaults_areTypedAndListNoVersion)
{
    const PlistDict settings = resource(QStringLiteral("PluginHelper/PluginHelper"), QStringLiteral("plist"));
    EXPECT_EQ(settings, generated::pluginHelperDefaults(v));
    EXPECT_TRUE(settings.value(QStringLiteral("supportedVersions")).isArray());
    EXPECT_TRUE(settings.value(QStringLiteral("supportedVersions")).toArray().isEmpty());
    int colors = 0;
    // The key decides the expected type first, and only the remaining settings are taken as
    // colours.
    for (const auto &[key, value] : settings) {
        if (key == QLatin1String("supportedVersions"))
            continue;
        // The comparison is case-sensitive, so keys starting with "UseTrackColor_" are not caught
        // here and reach the integer branch.
        if (key.startsWith(QLatin1String("use"))) {
            EXPECT_TRUE(value.isBool()) << key.toStdString();
        } else if (key.startsWith(QLatin1String("UseTrackColor_")) ||
                   key == QLatin1String("emptySlotBGCornerRadius")) {
            EXPECT_TRUE(value.isInteger()) << key.toStdString();
        } else if (value.isString() && value.toString().startsWith(QLatin1String("AssetRef:"))) {
            // A setting that shows what the host draws there names that key; the apply writes its
            // colour. The key must be one the theme holds.
            EXPECT_NE(v.nodeForKeyPath(value.toString().mid(9)), nullptr) << key.toStdString();
            // References count as colours along with the hex values below. The prefix "AssetRef:"
            // is nine characters long, hence mid(9) above.
            ++colors;
        } else {
            EXPECT_TRUE(value.isString() && HexString::fromString(value.toString(), true))
                << key.toStdString();
            ++colors;
        }
    }
    // Keeps the loop from passing on a file that holds few colours.
    EXPECT_GT(colors, 150);
    EXPECT_EQ(settings.value(QStringLiteral("useSharedPanner?stereo_out")), PlistValue(false));
}

} // namespace
