/*
 * Stands in for the editor's views and records what is asked of them, so a test can check calls
 * and their order. Doubles::views() builds one set of views that append to a single log, and keeps
 * raw pointers to the doubles whose answers a test sets or whose recorded arguments it reads.
 * Canned answers go in through plain fields, and arguments come out through separate ones. The
 * free functions prepare the surroundings: theme files on disk, user defaults and fixed answers to
 * permission questions.
 */
#pragma once

// An editor window controller over recording doubles of the later views, with themes written where
// the application keeps them.
#include "editorviews.h"
#include "foundation/userdefaults.h"
#include "previewviewcontroller.h"
#include "testsupport/modelfixture.h"
#include "utility.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace windowtest {

using Log = std::vector<std::string>;

// The outline of a recording tree tab: rows are the nodes given, expansion and scroll as set.
struct RecordingTreeTab final : TreeTabView
{
    // Borrowed, not owned: the log has to outlive the view. Const methods can still append, since
    // only the pointer is const in them.
    Log *log;
    explicit RecordingTreeTab(Log *l) : log(l) {}
    QList<int> selected;
    std::vector<NSTreeNode *> rows;
    QList<IndexPath> expanded; // what collectExpandedPaths answers, for the first child only
    std::optional<QPointF> origin;
    std::vector<NSTreeNode *> expandedParents;
    std::optional<QPointF> scrolledTo;
    QList<int> selectedAfter;

    void setupTreeView() override { log->push_back("tree.setupTreeView"); }
    void reloadTree() override { log->push_back("tree.reloadTree"); }
    void reloadPreservingSelection() override { log->push_back("tree.reloadPreservingSelection"); }
    // This query, like itemAtRow, collectExpandedPaths and scrollOrigin, leaves no log entry, so
    // expected call sequences need not count reads.
    QList<int> selectedRows() const override { return selected; }
    NSTreeNode *itemAtRow(int row) const override
    {
        // Rows outside the list answer null, so an empty `rows` acts as an empty outline and -1 is
        // accepted.
        return row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : nullptr;
    }
    int rowForItem(NSTreeNode *node) const override
    {
        log->push_back("tree.rowForItem");
        // A fixed row for a real node, not its place in `rows`: a test that sees 7 in
        // selectedAfter knows the row came from here. Null answers -1.
        return node ? 7 : -1;
    }
    void selectRows(const QList<int> &r, bool extend) override
    {
        log->push_back(extend ? "tree.selectRows extending" : "tree.selectRows");
        // Kept apart from `selected`, which stays as the test set it, so selectedRows() does not
        // reflect this call. A later call overwrites the rows recorded here.
        selectedAfter = r;
    }
    QList<IndexPath> collectExpandedPaths(NSTreeNode *node) const override
    {
        // Answers by position in the tree, not by node identity: only the node at index path 0
        // gets the list. Asking several nodes and joining the answers therefore yields each path
        // once instead of repeated per node.
        return node && node->indexPath() == IndexPath{0} ? expanded : QList<IndexPath>{};
    }
    void expandParents(NSTreeNode *node) override
    {
        log->push_back("tree.expandParents");
        expandedParents.push_back(node);
    }
    std::optional<QPointF> scrollOrigin() const override { return origin; }
    void scrollToPoint(const QPointF &p) override
    {
        log->push_back("tree.scrollToPoint");
        // `origin` is left alone, so scrollOrigin() still gives the position from before the
        // scroll.
        scrolledTo = p;
    }
};

struct RecordingPreview final : PreviewView
{
    Log *log;
    explicit RecordingPreview(Log *l) : log(l) {}
    void initializeVarColors() override { log->push_back("preview.initializeVarColors"); }
    void pushTrackOpacityValues() override { log->push_back("preview.pushTrackOpacityValues"); }
    void setupTabsCollectionView() override { log->push_back("preview.setupTabsCollectionView"); }
    void setupWebView() override { log->push_back("preview.setupWebView"); }
    // std::to_string takes the quint8 as a number, so type 2 is logged as "preview.loadPage 2" and
    // not as a control character.
    void loadPage(quint8 type) override { log->push_back("preview.loadPage " + std::to_string(type)); }
    void showWebViewParent() override { log->push_back("preview.showWebViewParent"); }
};

struct RecordingPalette final : PaletteTabView
{
    Log *log;
    explicit RecordingPalette(Log *l) : log(l) {}
    void setupPaletteView() override { log->push_back("palette.setupPaletteView"); }
};

struct RecordingGroups final : PluginGroupsTabView
{
    Log *log;
    explicit RecordingGroups(Log *l) : log(l) {}
    void installDefaultGroupTemplates() override { log->push_back("groups.installDefaultGroupTemplates"); }
    void loadGroupTemplates() override { log->push_back("groups.loadGroupTemplates"); }
    void reloadTemplatePopup() override { log->push_back("groups.reloadTemplatePopup"); }
    void setupPluginViews() override { log->push_back("groups.setupPluginViews"); }
    void setupStylePopup() override { log->push_back("groups.setupStylePopup"); }
    void setupTooltips() override { log->push_back("groups.setupTooltips"); }
};

// Reports the theme names it is given, and what the favourites were when it built the menu.
struct RecordingThemeMenu final : ThemeMenuBuilder
{
    Log *log;
    explicit RecordingThemeMenu(Log *l) : log(l) {}
    QStringList names{QStringLiteral("Default")};
    QStringList favoritesSeen;
    QMenu *menu = nullptr;
    QMenu *storeMenu = nullptr;
    // Plays the builder's part by filling the controller's fields directly. The favourites are
    // copied at this moment, which shows whether they were loaded before the menu was built. Both
    // menus are null unless the test sets them beforehand.
    void buildThemeMenu(PreviewViewController &c) override
    {
        log->push_back("menu.buildThemeMenu");
        favoritesSeen = c.favoriteThemeNames;
        c.allThemeNames = names;
        c.themeMenu = menu;
        c.storeThemeMenu = storeMenu;
    }
    // The name is the only entry, and it is the one RecordingPopovers::showThemePreview logs. With
    // "Default" from the store the log reads "menu.themePreviewData Default store", and showing
    // that data adds "popover.show Default".
    PlistDict themePreviewData(const QString &name, bool store) override
    {
        log->push_back("menu.themePreviewData " + name.toStdString() + (store ? " store" : ""));
        return PlistDict{{QStringLiteral("name"), PlistValue(name)}};
    }
};

struct RecordingPopovers final : SharedPopovers
{
    Log *log;
    explicit RecordingPopovers(Log *l) : log(l) {}
    QRect anchor;
    void closeThemePreviewPopover() override { log->push_back("popover.close"); }
    void showThemePreview(const PlistDict &data, const QRect &a, QWidget *) override
    {
        log->push_back("popover.show " + data.value(QStringLiteral("name")).toString().toStdString());
        anchor = a;
    }
};

// The views hold the address of `log`, so this object must stay where it is and outlive them. The
// pointers below are null until views() runs and are valid only while the views it returned exist.
struct Doubles
{
    Log log;
    RecordingTreeTab *tree = nullptr;
    RecordingPreview *preview = nullptr;
    RecordingThemeMenu *menu = nullptr;
    RecordingPopovers *popovers = nullptr;

    // The raw pointers are taken before the set is handed out; moving a unique_ptr leaves its
    // object in place, so they still hold afterwards. A second call points them at the new set,
    // while both sets write to the same log. The palette and group doubles carry nothing but the
    // log, so no pointer is kept to them.
    EditorViews views()
    {
        EditorViews v;
        v.treeTab = std::make_unique<RecordingTreeTab>(&log);
        tree = static_cast<RecordingTreeTab *>(v.treeTab.get());
        v.preview = std::make_unique<RecordingPreview>(&log);
        preview = static_cast<RecordingPreview *>(v.preview.get());
        v.paletteTab = std::make_unique<RecordingPalette>(&log);
        v.pluginGroupsTab = std::make_unique<RecordingGroups>(&log);
        v.themeMenu = std::make_unique<RecordingThemeMenu>(&log);
        menu = static_cast<RecordingThemeMenu *>(v.themeMenu.get());
        v.popovers = std::make_unique<RecordingPopovers>(&log);
        popovers = static_cast<RecordingPopovers *>(v.popovers.get());
        return v;
    }
    // Compares whole entries: "tree.selectRows" does not match "tree.selectRows extending". It
    // says nothing about order or number of calls; look at `log` for those.
    bool logged(const std::string &call) const
    {
        return std::find(log.begin(), log.end(), call) != log.end();
    }
};

inline QString themeFolder()
{
    return Utility::sharedInstance().getThemeFolderPath();
}

// A user theme file of these values in the theme folder.
inline QString writeUserTheme(const QString &name,
                              const std::vector<std::pair<QString, PlistValue>> &values = {})
{
    // The name is given without its extension: "Mine" becomes Mine.qorvt in the theme folder. The
    // full path is returned for the test to use.
    const QString path = themeFolder() + QLatin1Char('/') + name + QStringLiteral(".qorvt");
    modeltest::writeTheme(path, modeltest::themeDict(values, PlistValue("5.19")));
    return path;
}

inline void setDefault(const QString &key, const PlistValue &value)
{
    // ASSERT_TRUE returns from this function only, so after a failure the calling test is marked
    // failed but runs on. It also requires the function to return void.
    ASSERT_TRUE(UserDefaults::standard().setObject(key, value));
}

// The answers to the four permission questions, in the order the button asks them.
inline PreviewViewController::PermissionQuestions permissions(bool accessibility, bool write, bool fullDisk,
                                                              bool appManagement)
{
    // The lambdas capture by value, so they stay valid after this call returns and give the same
    // answer however often they are asked. The four arguments are plain bools, and swapping two of
    // them still compiles.
    return {[=] { return accessibility; }, [=] { return write; }, [=] { return fullDisk; },
            [=] {
                return appManagement;
            }};
}

} // namespace windowtest
