/*
 * Builds an editor window around a freshly written user theme and gives the tests short ways to
 * find nodes, click cells and group undo steps. The order of the set-up matters: the host and the
 * theme file come before the window, and the theme is selected before the undo steps are cleared.
 * Helpers lead from a key path or display names to a node, from the node to its row, and from the
 * row to a point to click. Row numbers hold until something above them opens or closes, and node
 * pointers until a theme is loaded. Derived fixtures close shared popovers before they call the
 * base TearDown.
 */
#pragma once

// The editor window with the node tree tab in its tree slot, a user theme open over the built
// default tree and a stand-in host recorded, the window shown in tree view (headless).
#include "foundation/undomanager.h"
#include "nodeoutlineview.h"
#include "nodetreemodel.h"
#include "nstreenodeutility.h"
#include "previewwindow.h"
#include "searchcontrols.h"
#include "testsupport/editorfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowfixture.h"
#include "treeviewtab.h"
#include "vtnodedata.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>

namespace nodetreetest {

// These are key paths, which differ from the display names that group() follows: the first two lie
// under Colors.Mixer yet show below "Channel Strip". kHeaderTop is the one path that themeValues()
// does not set.
inline const QString kStrip = QStringLiteral("Colors.Mixer.ChannelStrip_BG");
inline const QString kStripSelected = QStringLiteral("Colors.Mixer.ChannelStrip_SelectedBG");
inline const QString kMixerBackground = QStringLiteral("Colors.Mixer.Background");
inline const QString kHeaderTop = QStringLiteral("Colors.TrackHeader.GradientTop");
inline const QString kMixerOption = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");
inline const QString kMixerOpacity = QStringLiteral("AudioPlugin.UseTrackColor_MixerOpacity");

class NodeTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function ends just that function; the wrapper makes it
        // end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(editortest::startWithStandinHost());
        windowtest::writeUserTheme(QStringLiteral("Mine"), themeValues());
        EditorViews views;
        views.treeTab = std::make_unique<TreeViewTab>();
        // The plain pointer is taken before the views are moved away. Ownership passes on to the
        // controller and then the window, so the pointer is good until the window is reset.
        tab = static_cast<TreeViewTab *>(views.treeTab.get());
        auto controller = std::make_unique<PreviewViewController>(std::move(views));
        controller->setPermissionQuestions(windowtest::permissions(true, true, true, true));
        window = std::make_unique<PreviewWindow>(std::move(controller));
        c = window->controller();
        c->selectTheme(QStringLiteral("Mine"));
        // An empty tree would make the node lookups in the tests answer null, so the test stops
        // here instead.
        ASSERT_FALSE(c->rootTreeNode()->childNodes().empty());
        c->switchDisplayMode(1);
        undo().removeAllActions(); // the switch is undoable; the tests start with no steps
        window->resize(900, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        // Set after the events, so that the pending layout does not undo it. The low height leaves
        // more rows than fit, which the scrolling tests depend on.
        outline()->resize(600, 300);
    }
    void TearDown() override
    {
        // Destroys the controller and the tab too, so `c` and `tab` must not be used from here on.
        window.reset();
        QCoreApplication::processEvents();
    }

    // A derived fixture can open another theme by overriding this; the call comes from SetUp,
    // where virtual dispatch already works. The colours have alphas 100, 50 and 25 so that a test
    // can tell a kept alpha from a written one.
    virtual std::vector<std::pair<QString, PlistValue>> themeValues() const
    {
        return {{kStrip, PlistValue(QStringLiteral("sRGBColor:{10,20,30,100}"))},
                {kStripSelected, PlistValue(QStringLiteral("sRGBColor:{40,50,60,50}"))},
                {kMixerBackground, PlistValue(QStringLiteral("sRGBColor:{70,80,90,25}"))},
                {kMixerOpacity, PlistValue(qint64(40))},
                {kMixerOption, PlistValue(false)}};
    }

    NodeOutlineView *outline() const { return tab->outlineView; }
    UndoManager &undo() const { return *window->undoManager(); }
    NSTreeNode *root() const { return c->rootTreeNode(); }
    NSTreeNode *node(const QString &keyPath) const
    {
        return NSTreeNodeUtility::treeNodeForKeyPath(root(), keyPath);
    }
    // A node by the display names on the way down from the root.
    NSTreeNode *group(const QStringList &names) const
    {
        // Takes the first child with the wanted name on each level and does not go back to try
        // another. A name without a match gives null, an empty list the root.
        NSTreeNode *at = root();
        for (const QString &name : names) {
            NSTreeNode *next = nullptr;
            for (const NSTreeNode::Ptr &child : at->childNodes()) {
                if (child->representedObject() && child->representedObject()->displayName() == name) {
                    next = child.get();
                    break;
                }
            }
            if (!next)
                return nullptr;
            at = next;
        }
        return at;
    }
    PlistValue value(const QString &keyPath) const { return nodeValueAtKeyPath(keyPath, root()); }
    // Opens the rows above the node and answers its row.
    int reveal(NSTreeNode *n)
    {
        // Opens the ancestors but not the node itself, so a group revealed this way stays as it
        // was.
        if (n && n->parentNode())
            tab->expandParents(n->parentNode());
        return tab->rowForItem(n);
    }
    int reveal(const QString &keyPath) { return reveal(node(keyPath)); }
    QPoint cellCenter(int row, int column) const
    {
        const QModelIndex index = outline()->indexAtRow(row).siblingAtColumn(column);
        // Scrolling has to come before the rectangle is read: a row outside the viewport would
        // give a point that no click on the viewport can reach.
        outline()->scrollTo(index);
        return outline()->visualRect(index).center();
    }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, modifiers, cellCenter(row, column));
    }
    // The steps of one user event.
    template<typename F> void event(F &&f)
    {
        // What f records is joined in one group, so a single undo() takes all of it back.
        undo().beginUndoGrouping();
        f();
        undo().endUndoGrouping();
    }
    QStringList expandedNames() const
    {
        QStringList names;
        // Walks the shown rows from top to bottom, so an open group inside a closed one is not
        // listed.
        for (const QModelIndex &row : outline()->shownRows()) {
            if (outline()->isExpanded(row))
                names << row.data().toString();
        }
        return names;
    }

    testsupport::ModalResponder &modal() const { return testsupport::ModalResponder::current(); }
    std::unique_ptr<PreviewWindow> window;
    PreviewViewController *c = nullptr;
    TreeViewTab *tab = nullptr;
};

} // namespace nodetreetest
