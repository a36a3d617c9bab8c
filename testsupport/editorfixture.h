#pragma once

// A controller over a real theme tree (the built default tree with a theme file's values), with an
// undo manager, for the colour model's tests; and a stand-in host for the writes that ask it.
#include "colorpopover.h"
#include "foundation/undomanager.h"
#include "hostinstaller.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "testsupport/modelfixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const Color &c, std::ostream *os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace editortest {

inline const int kEditorReset = testsupport::addTestReset([] { ColorPopover::setShared(nullptr); });

class TreeHolder final : public PreviewController
{
public:
    QString name = QStringLiteral("Mine");
    bool store = false;
    QString path;
    NSTreeNode::Ptr root;
    std::unique_ptr<UndoManager> undo = std::make_unique<UndoManager>();

    QString selectedThemeName() const override { return name; }
    bool isStoreThemeSelected() const override { return store; }
    NSTreeNode *rootTreeNode() const override { return root.get(); }
    QString themeFilePath() const override { return path; }
    UndoManager *undoManager() const override { return undo.get(); }

    std::shared_ptr<VTNodeData> node(const QString &keyPath) const
    {
        return treeNodeForKeyPath(keyPath, root.get());
    }
    PlistValue value(const QString &keyPath) const { return nodeValueAtKeyPath(keyPath, root.get()); }
};

// A theme file of these values, opened as the editor opens it: over the default tree.
inline std::shared_ptr<TreeHolder> openTheme(const std::vector<std::pair<QString, PlistValue>> &values,
                                             const QString &fileName = QStringLiteral("Mine.qorvt"))
{
    auto holder = std::make_shared<TreeHolder>();
    holder->path = QDir::tempPath() + QStringLiteral("/themes/") + fileName;
    modeltest::writeTheme(holder->path, modeltest::themeDict(values, PlistValue("5.19")));
    holder->root = NSTreeNodeUtility::sharedInstance().treeFromTheme(holder->path);
    return holder;
}

// A stand-in host recorded as start-up records it, its asset lists the default colours: what the
// edit guards (which nodes the host shows, which values it accepts) ask.
inline void startWithStandinHost()
{
    const QString apps = standardpaths::applications();
    const hostinstaller::Result installed = hostinstaller::install(QStringLiteral("12.0.1"), apps);
    ASSERT_TRUE(installed) << installed.error.toStdString();
    Utility &u = recordHost(installed.bundlePath);
    const std::optional<PlistDict> assets = u.GetAssetDictionary();
    ASSERT_TRUE(assets);
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(*assets);
}

// Records the popover closes.
struct PopoverSpy final : ColorPopover
{
    int closes = 0;
    void close() override { ++closes; }
};

inline QString srgb(int r, int g, int b, int a)
{
    return modeltest::srgb(r, g, b, a);
}

} // namespace editortest
