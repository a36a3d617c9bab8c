/*
 * Exercises the copy, paste, undo, redo, expand, collapse, revert and restore commands of
 * PreviewViewController. The fixture builds the controller over doubles and puts a CommandTree in
 * place of the tree tab. A test fills rows and selection, calls a command and then looks at the
 * clipboard, the applied colours or the shared log. Because views and tree write to one log, the
 * order of calls can be checked as well as their presence.
 */
#include "foundation/undomanager.h"
#include "nstreenodeutility.h"
#include "testsupport/windowfixture.h"
#include "vtnodedata.h"
#include "widgets/sceneregistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace windowtest;

namespace {

// The clipboard format that carries the colour text. The plain text beside it holds the key path,
// so a paste can tell a copied colour from ordinary text.
const QString kType = QStringLiteral("com.veltrossa.TintoraData");

// The outline of the tree tab as rows of nodes, recording the tree commands it is given.
struct CommandTree final : TreeTabView
{
    // Borrowed from the fixture's doubles, which have to outlive the tree.
    Log *log;
    explicit CommandTree(Log *l) : log(l) {}
    std::vector<NSTreeNode::Ptr> rows;
    QList<int> selected; // in the order the user selected them
    std::vector<Color> applied;

    // Sorted upwards whatever the order of selection: {2, 0} is returned as {0, 2}.
    QList<int> selectedRows() const override
    {
        QList<int> sorted = selected;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // The row selected last, not the highest one: for {2, 1} this is 1. Without a selection it is
    // -1, which itemAtRow() turns into null.
    int selectedRow() const override { return selected.isEmpty() ? -1 : selected.last(); }
    NSTreeNode *itemAtRow(int row) const override
    {
        return row >= 0 && row < int(rows.size()) ? rows[size_t(row)].get() : nullptr;
    }
    void expandAll(NSTreeNode *node) override { log->push_back("expandAll " + nameOf(node)); }
    void collapseAll(NSTreeNode *node) override { log->push_back("collapseAll " + nameOf(node)); }
    void applyValueToSelection(const Color &c) override { applied.push_back(c); }
    void revertSelectedToDefault() override { log->push_back("revertSelectedToDefault"); }
    // Null and a node without a represented object both read as "root", so a logged "root" does
    // not tell the two apart.
    static std::string nameOf(NSTreeNode *node)
    {
        if (!node || !node->representedObject())
            return "root";
        return node->representedObject()->name().value_or(QString()).toStdString();
    }
};

// Without a key path the node's key paths are left as create() made them, which is how the "no key
// path" row is produced.
NSTreeNode::Ptr node(const QString &name, const std::optional<QString> &keyPath, const PlistValue &color,
                     bool container = false)
{
    const std::shared_ptr<VTNodeData> data = VTNodeData::create();
    data->setName(name);
    if (keyPath)
        data->setKeyPaths(QStringList{*keyPath});
    data->setColorNameRef(color);
    data->setContainer(container);
    return NSTreeNode::treeNodeWithRepresentedObject(data);
}

class EditCommands : public ::testing::Test
{
protected:
    Doubles doubles;
    CommandTree *tree = nullptr;
    std::unique_ptr<PreviewViewController> c;
    UndoManager undo;

    void SetUp() override
    {
        EditorViews views = doubles.views();
        views.treeTab = std::make_unique<CommandTree>(&doubles.log);
        // The raw pointer is taken before the views are moved. Moving the unique_ptr leaves the
        // tree at the same address, so the tests can still reach it.
        tree = static_cast<CommandTree *>(views.treeTab.get());
        c = std::make_unique<PreviewViewController>(std::move(views));
        c->setPermissionQuestions(permissions(true, true, true, true));
        c->setUndoManager(&undo);
        // The clipboard is shared by the whole process, so content from an earlier test has to go.
        QGuiApplication::clipboard()->clear();
    }
    // The undo manager is declared after the controller and so destroyed before it. Detaching it
    // here keeps the controller from holding a dangling pointer.
    void TearDown() override { c->setUndoManager(nullptr); }
};

} // namespace

TEST_F(EditCommands, copy_putsKeyPathAndColourOfTheLastSelectedLeaf)
{
    const QString red = modeltest::srgb(255, 0, 0, 100);
    // The cases below select by position in this list: 0 is the container, 1 a colour, 2 a
    // reference, 3 a number and 4 the node without a key path.
    tree->rows = {node(QStringLiteral("Group"), QStringLiteral("G"), PlistValue(red), true),
                  node(QStringLiteral("A"), QStringLiteral("Colors:A"), PlistValue(red)),
                  node(QStringLiteral("B"), QStringLiteral("Colors:B"), PlistValue("AssetRef:Colors:A")),
                  node(QStringLiteral("Number"), QStringLiteral("Colors:N"), PlistValue(qint64(3))),
                  node(QStringLiteral("NoPath"), std::nullopt, PlistValue(red))};
    struct Case
    {
        const char *why;
        QList<int> selected;
        QString text; // empty: nothing copied
        QString color;
    };
    const Case cases[] = {
        {"no selection", {}, {}, {}},
        {"container", {0}, {}, {}},
        {"leaf", {1}, QStringLiteral("Colors:A"), red},
        {"several rows: the last selected", {2, 1}, QStringLiteral("Colors:A"), red},
        {"a reference is copied as it is",
         {1, 2},
         QStringLiteral("Colors:B"),
         QStringLiteral("AssetRef:Colors:A")},
        {"value not text", {3}, {}, {}},
        {"no key path", {4}, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        // Cleared for each case, or a command that copies nothing would leave the previous colour
        // to be found.
        QGuiApplication::clipboard()->clear();
        tree->selected = k.selected;
        c->copy();
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        if (k.text.isEmpty()) {
            EXPECT_TRUE(!mime || !mime->hasFormat(kType));
            continue;
        }
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(mime->text(), k.text);
        EXPECT_EQ(QString::fromUtf8(mime->data(kType)), k.color);
    }
}

TEST_F(EditCommands, paste_resolvesTheColour_andIgnoresPlainText)
{
    c->selectTheme(QStringLiteral("Default"));
    // A reference to a leaf of the open theme pastes the colour that leaf holds.
    std::optional<QString> referenced;
    std::optional<Color> expected;
    // Depth-first search for a leaf that holds a colour itself rather than a reference. A return
    // leaves just one level of the recursion, so the filled referenced value also stops the loops
    // further up.
    std::function<void(const NSTreeNode *)> find = [&](const NSTreeNode *n) {
        for (const NSTreeNode::Ptr &child : n->childNodes()) {
            if (referenced)
                return;
            const auto &data = child->representedObject();
            if (child->isLeaf() && data &&
                data->colorNameRef().toString().startsWith(QLatin1String("sRGBColor")) && data->keyPaths() &&
                !data->keyPaths()->isEmpty()) {
                referenced = data->keyPaths()->first();
                expected = NSTreeNodeUtility::colorForKey(data->colorNameRef(), c->rootTreeNode());
            }
            find(child.get());
        }
    };
    find(c->rootTreeNode());
    // Both values are dereferenced in the table and loop below, so the test must stop here if the
    // theme has no such leaf.
    ASSERT_TRUE(referenced && expected);

    struct Case
    {
        const char *why;
        std::optional<QString> color; // none: plain text only
        std::optional<Color> pasted;
    };
    // The first case shows the scales: 255 becomes 1.0 for a colour component, and an alpha of 100
    // becomes 1.0.
    const Case cases[] = {
        {"colour string", modeltest::srgb(255, 0, 0, 100), Color::srgb(1, 0, 0, 1)},
        {"reference", QStringLiteral("AssetRef:") + *referenced, expected},
        {"plain text only", std::nullopt, std::nullopt},
        {"not a colour", QStringLiteral("hello"), std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        tree->applied.clear();
        // The clipboard takes ownership in setMimeData(), so each case needs a new object and must
        // not delete it.
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("Colors:A"));
        if (k.color)
            mime->setData(kType, k.color->toUtf8());
        QGuiApplication::clipboard()->setMimeData(mime);
        c->paste();
        if (!k.pasted) {
            EXPECT_TRUE(tree->applied.empty());
            continue;
        }
        ASSERT_EQ(tree->applied.size(), 1u);
        const Color &got = tree->applied.front();
        EXPECT_NEAR(got.r, k.pasted->r, 1e-6);
        EXPECT_NEAR(got.g, k.pasted->g, 1e-6);
        EXPECT_NEAR(got.b, k.pasted->b, 1e-6);
        EXPECT_NEAR(got.a, k.pasted->a, 1e-6);
    }
}

TEST_F(EditCommands, undoAndRedo_repushThePageOnlyInPreviewMode)
{
    for (const quint8 mode : {quint8(0), quint8(1)}) {
        SCOPED_TRACE(int(mode));
        c->currentWindowType = mode;
        int undone = 0, redone = 0;
        // A step registered while an undo is running becomes the redo step. Both lambdas refer to
        // locals of this round, so they have to be used up before it ends.
        undo.registerUndo([&] {
            ++undone;
            undo.registerUndo([&] { ++redone; });
        });
        doubles.log.clear();
        c->UndoMenuAction();
        c->RedoMenuAction();
        EXPECT_EQ(undone, 1);
        EXPECT_EQ(redone, 1);
        // Two entries in mode 0, one for the undo and one for the redo.
        const Log pushes =
            mode == 0 ? Log{"preview.initializeVarColors", "preview.initializeVarColors"} : Log{};
        EXPECT_EQ(doubles.log, pushes);
    }
}

TEST_F(EditCommands, treeCommands_reachTheTreeTab)
{
    tree->rows = {node(QStringLiteral("G1"), QStringLiteral("a"), {}, true),
                  node(QStringLiteral("x"), QStringLiteral("b"), {}),
                  node(QStringLiteral("G2"), QStringLiteral("c"), {}, true)};
    // Two sibling groups, selected in either order, are both expanded, the lower row first.
    for (const QList<int> &selection : {QList<int>{0, 2}, QList<int>{2, 0}}) {
        tree->selected = selection;
        doubles.log.clear();
        c->ExpandSelectedNode();
        c->CollapseSelectedNode();
        // Expanding row 0 first would push row 2 down. Working from the bottom keeps the remaining
        // row numbers valid.
        EXPECT_EQ(doubles.log, (Log{"expandAll G2", "expandAll G1", "collapseAll G2", "collapseAll G1"}));
    }
    doubles.log.clear();
    c->ExpandAllNodes();
    c->CollapseAllNodes();
    c->RevertToDefault();
    EXPECT_EQ(doubles.log, (Log{"expandAll root", "collapseAll root", "revertSelectedToDefault"}));
}

TEST_F(EditCommands, restoreCommand_opensThePanelFromVersionCode17)
{
    int made = 0;
    // The factory returns null, so no panel appears; counting its calls is enough to see whether
    // the command asked for the scene.
    SceneRegistry::Registration scene(QStringLiteral("ForceLogicResourceUpdate"),
                                      QStringLiteral("ForceLogicResourceUpdate"), [&] {
                                          ++made;
                                          return std::unique_ptr<QObject>();
                                      });
    // The two codes on either side of the limit: 16 must not ask for the scene, 17 must ask once.
    for (const auto &[code, opens] : {std::pair{16, 0}, std::pair{17, 1}}) {
        SCOPED_TRACE(code);
        made = 0;
        // The init capture gives the callable its own copy of the code, independent of the loop's
        // binding.
        c->setHostVersionCode([code = code] { return code; });
        c->forceRestoreLogicProResources();
        EXPECT_EQ(made, opens);
    }
}
