/*
 * These tests run symbollists::collectSymbolLists on a temporary directory of template pages and
 * an in-memory tree of nodes. Each test adds nodes that pair a key path with a style name, asks
 * for the lists, then compares the page paths and sometimes the variable mapping. Collecting also
 * writes to the tree: a style that cannot be used is replaced by "default" in its node. A later
 * element or a second collect call therefore sees the replaced value, so the order of steps within
 * a test matters.
 */
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "symbollists.h"
#include "vtnodedata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SymbolListsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works without a
        // directory.
        ASSERT_TRUE(m_dir.isValid());
        m_root = NSTreeNode::treeNodeWithRepresentedObject(VTNodeData::create());
        // The two layouts differ: a "#cap" part is looked up as style/cap.html inside the knob
        // directory, while a whole fader is a single style.html file.
        touch(QStringLiteral("SVGImages/knob/default/cap.html"));
        touch(QStringLiteral("SVGImages/fader/default.html"));
        touch(QStringLiteral("SVGImages/fader/silver.html"));
        touch(QStringLiteral("SVGImages/fader/gold.html"));
    }

    // Creates an empty page, which is enough because the tests compare paths and not contents. A
    // failed assertion returns from this helper only; the calling test carries on.
    void touch(const QString &relative)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + relative;
        // QFile::open does not create missing parent directories, so they must exist first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Appends under the root without looking for duplicates, so call order decides which of two
    // nodes with the same key path comes first.
    void addNode(const QString &keyPath, const PlistValue &value)
    {
        auto data = VTNodeData::create();
        data->setKeyPathValue(keyPath);
        data->setColorNameRef(value);
        m_root->appendChild(NSTreeNode::treeNodeWithRepresentedObject(data));
    }

    // The key path must already be in the tree, because the search result is dereferenced
    // directly.
    PlistValue nodeValue(const QString &keyPath)
    {
        return NSTreeNodeUtility::treeNodeForKeyPath(m_root.get(), keyPath)
            ->representedObject()
            ->colorNameRef();
    }

    // Starts from fresh lists on each call, so results never add up across calls, whereas changes
    // made to m_root's nodes persist.
    SymbolLists collect(const PlistArray &elements, const QStringList &keyPathList = {})
    {
        SymbolLists lists;
        symbollists::collectSymbolLists(m_root.get(), elements, m_dir.path(), SymbolOptionTable(keyPathList),
                                        lists);
        return lists;
    }

    QTemporaryDir m_dir;
    NSTreeNode::Ptr m_root;
};

PlistArray array(const QStringList &texts)
{
    PlistArray result;
    for (const QString &text : texts)
        result.append(PlistValue(text));
    return result;
}

TEST_F(SymbolListsTest, partTemplate_fallsBackToDefault_whenSymbolPageMissing)
{
    addNode(QStringLiteral("SVGImages/knob#cap"), PlistValue(QStringLiteral("classic")));
    SymbolLists lists = collect(array({QStringLiteral("SVGImages/knob#cap")}));
    EXPECT_EQ(lists.svgKeyPaths, QStringList{QStringLiteral("SVGImages/knob#cap")});
    EXPECT_EQ(lists.svgKeyPathsValue, QStringList{QStringLiteral("./SVGImages/knob/default/cap.html")});
    // An element without a mapping still gets an entry, which keeps the mapping at the same index
    // as its key path and page.
    EXPECT_EQ(lists.svgColorMapping, QStringList{QString()});
    EXPECT_EQ(nodeValue(QStringLiteral("SVGImages/knob#cap")).toString(), QStringLiteral("default"));

    touch(QStringLiteral("SVGImages/knob/classic/cap.html"));
    // The first collect overwrote the node with "default", so creating the classic page is not
    // enough; the style has to be set again before collecting.
    symbollists::setNodeColorNameRef(QStringLiteral("SVGImages/knob#cap"), QStringLiteral("classic"),
                                     m_root.get());
    lists = collect(array({QStringLiteral("SVGImages/knob#cap")}));
    EXPECT_EQ(lists.svgKeyPathsValue, QStringList{QStringLiteral("./SVGImages/knob/classic/cap.html")});
    EXPECT_EQ(nodeValue(QStringLiteral("SVGImages/knob#cap")).toString(), QStringLiteral("classic"));
}

TEST_F(SymbolListsTest, symbolThatIsNoTemplateName_becomesDefault)
{
    touch(QStringLiteral("outside.html"));
    touch(QStringLiteral("SVGImages/fader/sub/x.html"));
    // A check for file existence alone would accept some of these: from SVGImages/fader.N,
    // "../../outside" leads to the outside.html created above.
    const QStringList symbols{QStringLiteral(".."),      QStringLiteral("../../outside"),
                              QStringLiteral("sub/x"),   QStringLiteral("/etc/passwd"),
                              QStringLiteral(" silver"), QString()};
    for (const QString &symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        // The hash gives each symbol its own element, so the lookup does not stop at a node that
        // an earlier round already reset.
        const QString element = QStringLiteral("SVGImages/fader.") + QString::number(qHash(symbol));
        addNode(element, PlistValue(symbol));
        touch(element + QStringLiteral("/default.html"));
        const SymbolLists lists = collect(array({element}));
        EXPECT_EQ(lists.svgKeyPathsValue,
                  QStringList{QStringLiteral("./") + element + QStringLiteral("/default.html")});
        EXPECT_EQ(nodeValue(element).toString(), QStringLiteral("default"));
    }
}

TEST_F(SymbolListsTest, elementsWithoutTextValue_areSkipped)
{
    addNode(QStringLiteral("SVGImages/fader"), PlistValue(QStringLiteral("silver")));
    addNode(QStringLiteral("SVGImages/number"), PlistValue(qint64(3)));
    // The usable element comes last, after a key path with no node, a node holding a number and an
    // element that is itself a number. Finding it shows that unusable elements are passed over
    // without ending the loop.
    PlistArray elements = array({QStringLiteral("SVGImages/missing"), QStringLiteral("SVGImages/number")});
    elements.append(PlistValue(qint64(7)));
    elements.append(PlistValue(QStringLiteral("SVGImages/fader")));
    const SymbolLists lists = collect(elements);
    EXPECT_EQ(lists.svgKeyPaths, QStringList{QStringLiteral("SVGImages/fader")});
    EXPECT_EQ(lists.svgKeyPathsValue, QStringList{QStringLiteral("./SVGImages/fader/silver.html")});
    EXPECT_EQ(collect({}).svgKeyPaths, QStringList());
}

TEST_F(SymbolListsTest, optionElement_followsSharedStyleOrPairsItsVariables)
{
    QStringList keyPathList;
    // The list position becomes the variable number, so 2402 entries make 2401 the last valid
    // index.
    for (int i = 0; i < 2402; ++i)
        keyPathList << QStringLiteral("Key%1").arg(i);
    keyPathList[7] = QStringLiteral("SVGImages/fader");
    keyPathList[2401] = QStringLiteral("SVGImages/fader?dark");
    addNode(QStringLiteral("SVGImages/fader"), PlistValue(QStringLiteral("silver")));
    addNode(QStringLiteral("SVGImages/fader?dark"), PlistValue(QStringLiteral("gold")));

    struct Case
    {
        const char *name;
        PlistValue shared;
        const char *page;
        const char *mapping;
    };
    // With true, the "?dark" element takes the base fader's silver page and needs no mapping.
    // Otherwise it keeps its own gold page and pairs index 7 of the base with index 2401 of the
    // variant, giving "--7:--2401". The text "yes" counts as not shared.
    const Case cases[] = {
        {"shared", PlistValue(true), "./SVGImages/fader/silver.html", ""},
        {"own style", PlistValue(false), "./SVGImages/fader/gold.html", "--7:--2401"},
        {"not a flag", PlistValue(QStringLiteral("yes")), "./SVGImages/fader/gold.html", "--7:--2401"},
    };
    // Added once and updated in each round; appending a node per case would leave the first one in
    // front for every search.
    addNode(QStringLiteral("AudioPlugin.useSharedFader?dark"), PlistValue());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NSTreeNodeUtility::treeNodeForKeyPath(m_root.get(), QStringLiteral("AudioPlugin.useSharedFader?dark"))
            ->representedObject()
            ->setColorNameRef(c.shared);
        const SymbolLists lists = collect(array({QStringLiteral("SVGImages/fader?dark")}), keyPathList);
        EXPECT_EQ(lists.svgKeyPathsValue, QStringList{QString::fromUtf8(c.page)});
        EXPECT_EQ(lists.svgColorMapping, QStringList{QString::fromUtf8(c.mapping)});
    }
}

TEST_F(SymbolListsTest, elementsAreTheNodesAKeyPathSearchFinds_andSeeEarlierResets)
{
    // A search from the root takes the first node in order, a group's children before the nodes
    // after it, and looks into neither a leaf nor a node without a record.
    auto group = VTNodeData::create();
    group->setKeyPathValue(QStringLiteral("Group"));
    group->setContainer(true);
    auto groupNode = NSTreeNode::treeNodeWithRepresentedObject(group);
    auto inGroup = VTNodeData::create();
    inGroup->setKeyPathValue(QStringLiteral("SVGImages/fader"));
    // No missing.html exists for the fader, which forces the reset that the next element must see.
    inGroup->setColorNameRef(PlistValue(QStringLiteral("missing")));
    groupNode->appendChild(NSTreeNode::treeNodeWithRepresentedObject(inGroup));
    auto leaf = VTNodeData::create();
    leaf->setKeyPathValue(QStringLiteral("Leaf"));
    leaf->setContainer(false);
    auto leafNode = NSTreeNode::treeNodeWithRepresentedObject(leaf);
    auto underLeaf = VTNodeData::create();
    underLeaf->setKeyPathValue(QStringLiteral("SVGImages/knob#cap"));
    // This value has a real page, so if the search did enter the leaf, knob#cap would show up in
    // the lists and fail the test. The node under the bare one works the same way.
    underLeaf->setColorNameRef(PlistValue(QStringLiteral("default")));
    leafNode->appendChild(NSTreeNode::treeNodeWithRepresentedObject(underLeaf));
    auto bare = NSTreeNode::treeNodeWithRepresentedObject(nullptr);
    auto underBare = VTNodeData::create();
    underBare->setKeyPathValue(QStringLiteral("SVGImages/knob#cap"));
    underBare->setColorNameRef(PlistValue(QStringLiteral("default")));
    bare->appendChild(NSTreeNode::treeNodeWithRepresentedObject(underBare));
    m_root->appendChild(leafNode);
    m_root->appendChild(bare);
    m_root->appendChild(groupNode);
    // A gold page exists too, so picking this later duplicate would give a visibly different path.
    addNode(QStringLiteral("SVGImages/fader"), PlistValue(QStringLiteral("gold")));
    addNode(QStringLiteral("SVGImages/fader?dark"), PlistValue(QStringLiteral("gold")));
    addNode(QStringLiteral("AudioPlugin.useSharedFader?dark"), PlistValue(true));

    const SymbolLists lists =
        collect(array({QStringLiteral("SVGImages/knob#cap"), QStringLiteral("SVGImages/fader"),
                       QStringLiteral("SVGImages/fader?dark")}));
    // The group's fader names no template and becomes "default"; the shared-style variant after it
    // takes that value, not the later node's "gold".
    EXPECT_EQ(lists.svgKeyPaths,
              (QStringList{QStringLiteral("SVGImages/fader"), QStringLiteral("SVGImages/fader?dark")}));
    EXPECT_EQ(lists.svgKeyPathsValue, (QStringList{QStringLiteral("./SVGImages/fader/default.html"),
                                                   QStringLiteral("./SVGImages/fader/default.html")}));
    EXPECT_EQ(inGroup->colorNameRef().toString(), QStringLiteral("default"));
    // Sharing changes only the page that is reported; the variant's own stored style stays as it
    // was.
    EXPECT_EQ(nodeValue(QStringLiteral("SVGImages/fader?dark")).toString(), QStringLiteral("gold"));
}

} // namespace
