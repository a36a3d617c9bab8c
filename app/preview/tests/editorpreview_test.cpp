// The editor window with the real window preview in its preview slot: what the controller asks of
// the preview reaches the page, and a page shows the theme's variables.
#include "editorpreviewviews.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/undomanager.h"
#include "keypathlist.h"
#include "nstreenodeutility.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "tabscollectionviewitem.h"
#include "testsupport/webtesthelpers.h"
#include "utility.h"
#include "vtnodedata.h"
#include "web/webview.h"
#include "windowstabview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// Drives the editor's controller with the real window preview and a live web page, and looks at
// both ends: the scripts the preview sends and the values the page computes. The fixture fills a
// set of views, puts plain labels in the two native tab slots, keeps raw pointers to what it will
// inspect and then moves the views into the controller. Sent scripts collect in one list, which
// tests clear just before the step they measure. Loads and script answers arrive through the event
// loop, so a callback sets a flag and the test waits on it. The last case needs no controller and
// reads the theme menu's data directly.
const QString kInitializeCall = QStringLiteral("        initializeVarColors(\"");
// The leading spaces belong to the prefix, because countStartingWith compares from the first
// character of a script. If the indentation of the sent text changes, both prefixes must follow or
// the counts drop to 0.
const QString kSymbolsCall = QStringLiteral("        updateSymbols([");

// Their widgets belong to the window's widget tree once placed.
struct NativeTab final : PaletteTabView
{
    QLabel *label = new QLabel(QStringLiteral("palette"));
    QWidget *widget() override { return label; }
};

struct NativeGroups final : PluginGroupsTabView
{
    QLabel *label = new QLabel(QStringLiteral("groups"));
    QWidget *widget() override { return label; }
};

// Points the application's bundle at another folder for the test's duration.
class BundleOverride
{
public:
    // The initializer reads the old value before the body overwrites it, which is what lets the
    // destructor put it back. The variable belongs to the whole process, so the override reaches
    // any code that reads it during the object's life.
    explicit BundleOverride(const QString &folder) : m_previous(qgetenv("TINTORA_BUNDLE_DIR"))
    {
        qputenv("TINTORA_BUNDLE_DIR", folder.toUtf8());
    }
    ~BundleOverride() { qputenv("TINTORA_BUNDLE_DIR", m_previous); }

private:
    QByteArray m_previous;
};

// The preview, palette and groups pointers are borrowed from views handed to the controller, so
// they are of no use once TearDown has reset it. The controller is declared last and so would be
// destroyed first, before the undo manager and the script list that it and the preview's callback
// refer to.
class EditorPreview : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorViews views;
        editorpreviewviews::fill(views);
        // The slot holds a base type, and the cast gives null if fill put some other preview
        // there. The assertion then leaves SetUp before a controller exists, a case TearDown has
        // to cope with.
        preview = dynamic_cast<WindowsTabView *>(views.preview.get());
        ASSERT_NE(preview, nullptr);
        preview->hostVersionCode = [] {
            return 17;
        };
        // Set before the controller is built, so scripts sent as early as viewDidLoad are recorded
        // too.
        preview->scriptSent = [this](const QString &script) {
            scripts << script;
        };
        views.paletteTab = std::make_unique<NativeTab>();
        // The static cast holds because the line above stored exactly this type. The label must be
        // fetched now, since the move into the controller below empties the unique pointer.
        palette = static_cast<NativeTab *>(views.paletteTab.get())->label;
        views.pluginGroupsTab = std::make_unique<NativeGroups>();
        groups = static_cast<NativeGroups *>(views.pluginGroupsTab.get())->label;
        controller = std::make_unique<PreviewViewController>(std::move(views));
        // The controller is given the address of a fixture member, so TearDown takes it away again
        // before destroying the controller.
        controller->setUndoManager(&undo);
    }
    void TearDown() override
    {
        if (controller)
            controller->setUndoManager(nullptr);
        // The web engine deletes parts of a page later: let that happen before the next case.
        controller.reset();
        // Objects released with deleteLater go only when such events are delivered. The null
        // receiver means those of all objects, not of one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Matches by prefix because the rest of each script is theme data. The result covers what was
    // sent since the list was last cleared.
    qsizetype countStartingWith(const QString &prefix) const
    {
        return std::count_if(scripts.cbegin(), scripts.cend(),
                             [&](const QString &s) { return s.startsWith(prefix); });
    }

    UndoManager undo;
    WindowsTabView *preview = nullptr;
    QWidget *palette = nullptr;
    QWidget *groups = nullptr;
    QStringList scripts;
    std::unique_ptr<PreviewViewController> controller;
};

TEST_F(EditorPreview, theWindowsPreviewSlot_holdsTheTabViewSetUpOnArrange)
{
    EXPECT_EQ(controller->previewContainer->findChild<WindowsTabView *>(), preview);
    // The preview is already placed in its container here, but it makes its web view only during
    // viewDidLoad.
    EXPECT_EQ(preview->webView(), nullptr);
    controller->viewDidLoad();

    ASSERT_NE(preview->webView(), nullptr);
    EXPECT_EQ(preview->webView()->parentWidget(), preview->webViewParent());
    EXPECT_EQ(preview->currentTabView(), 0);
    ASSERT_NE(preview->tabItem(15), nullptr);
    EXPECT_TRUE(preview->tabItem(0)->isSelected());
    EXPECT_FALSE(controller->previewContainer->isHidden());
    EXPECT_FALSE(preview->webViewParent()->isHidden());
    // Opening a theme pushes its variables and symbols to the page, once the page has loaded: the
    // functions it calls are the page's own.
    bool loaded = false;
    // Connecting after viewDidLoad has started the load still works, because the signal comes
    // while waitUntil lets events run.
    QObject::connect(preview->webView(), &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    scripts.clear();
    ASSERT_TRUE(controller->selectTheme(PreviewViewController::kDefaultThemeName));
    // No events have run since selectTheme, so the page cannot have finished loading and the push
    // must still be held back.
    EXPECT_EQ(countStartingWith(kInitializeCall), 0);
    ASSERT_TRUE(webtest::waitUntil([&] { return loaded; }));
    EXPECT_EQ(countStartingWith(kInitializeCall), 1);
    EXPECT_EQ(countStartingWith(kSymbolsCall), 1);
    // On a loaded page at once.
    scripts.clear();
    ASSERT_TRUE(controller->selectTheme(PreviewViewController::kDefaultThemeName));
    // Nothing is waited for this time: with the page loaded, the push happens inside selectTheme
    // itself.
    EXPECT_EQ(countStartingWith(kInitializeCall), 1);
    EXPECT_EQ(countStartingWith(kSymbolsCall), 1);
}

TEST_F(EditorPreview, aThemeOpenedWhileAPageLoads_reachesThePageWhenItHasLoaded)
{
    // The built-in Ocean in the user's theme folder, as the first start puts it there.
    const QString themeFolder = Utility::sharedInstance().getThemeFolderPath();
    ASSERT_TRUE(QDir().mkpath(themeFolder));
    // QFile::copy refuses to overwrite, so this also requires that the theme folder holds no Ocean
    // yet.
    ASSERT_TRUE(QFile::copy(NSTreeNodeUtility::builtInThemeFolder() + QStringLiteral("/Ocean.qorvt"),
                            themeFolder + QStringLiteral("/Ocean.qorvt")));
    controller->viewDidLoad();
    bool loaded = false;
    QObject::connect(preview->webView(), &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    ASSERT_TRUE(webtest::waitUntil([&] { return loaded; }));
    const CssVariables before = controller->previewModel()->cssVariableValues();
    // Without this reset the flag left by the first page would end the next wait at once.
    loaded = false;
    preview->selectTabItem(1); // the Mixer page starts loading with the colours of now
    // Follows the tab change with no event handling in between, so the new page is still loading
    // with the previous theme's values when the theme changes.
    ASSERT_TRUE(controller->selectTheme(QStringLiteral("Ocean")));
    ASSERT_TRUE(webtest::waitUntil([&] { return loaded; }));

    // A colour the opened theme changed shows on the page.
    const CssVariables after = controller->previewModel()->cssVariableValues();
    QString name;
    for (auto it = after.cbegin(); it != after.cend() && name.isEmpty(); ++it) {
        // Only a colour that differs between the themes can tell a late push from the values the
        // page started with. A key the earlier map lacks gives an empty text there and so counts
        // as changed.
        if (it.value().startsWith(u'#') && before.value(it.key()) != it.value())
            name = it.key();
    }
    ASSERT_FALSE(name.isEmpty());
    QString shown;
    bool answered = false;
    // The answer comes later through the callback, hence the flag. A custom property is returned
    // as the text it was declared with, so the script trims the space around it.
    preview->webView()->page()->runJavaScript(
        QStringLiteral("getComputedStyle(document.documentElement).getPropertyValue('--%1').trim()")
            .arg(name),
        [&](const QVariant &v) {
            shown = v.toString();
            answered = true;
        });
    ASSERT_TRUE(webtest::waitUntil([&] { return answered; }));
    // Custom properties keep the letter case of their hex digits, so both sides are brought to
    // upper case.
    EXPECT_EQ(shown.toUpper(), after.value(name).toUpper()) << name.toStdString();
}

TEST_F(EditorPreview, nativeTabs_showInPlaceOfTheWebViewsParent)
{
    controller->viewDidLoad();
    // Both lie inside the preview, beside the web view's parent, hidden while a page shows.
    EXPECT_EQ(palette->parentWidget(), preview);
    EXPECT_EQ(groups->parentWidget(), preview);
    EXPECT_TRUE(palette->isHidden());
    EXPECT_TRUE(groups->isHidden());

    struct Step
    {
        // The tab type given to selectTabItem; the three flags below say which of the widgets must
        // then be showing.
        quint8 type;
        bool web, palette, groups;
    };
    // The third step goes back to type 2, which shows that a native tab hidden by another one
    // comes back and that the other one leaves.
    const Step steps[] = {{2, false, true, false}, {15, false, false, true}, {2, false, true, false}};
    for (const Step &step : steps) {
        // Converted to int because a quint8 would be printed as a character.
        SCOPED_TRACE(int(step.type));
        preview->selectTabItem(step.type);
        EXPECT_EQ(preview->currentTabView(), step.type);
        // isHidden reads the widget's own flag, whereas isVisible would also depend on whether the
        // window around it is shown.
        EXPECT_EQ(!preview->webViewParent()->isHidden(), step.web);
        EXPECT_EQ(!palette->isHidden(), step.palette);
        EXPECT_EQ(!groups->isHidden(), step.groups);
    }
    // Going back to the web preview from the tree shows the web view's parent again.
    controller->switchDisplayMode(1);
    // The palette was the last tab chosen, yet returning to mode 0 brings up the web side and
    // leaves the palette hidden.
    controller->switchDisplayMode(0);
    EXPECT_FALSE(preview->webViewParent()->isHidden());
    EXPECT_TRUE(palette->isHidden());
}

TEST_F(EditorPreview, undoInPreviewMode_pushesTheWholeMapAgain_inTreeModeNot)
{
    bool loaded = false;
    controller->viewDidLoad();
    QObject::connect(preview->webView(), &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    ASSERT_TRUE(webtest::waitUntil([&] { return loaded; }));
    // Both actions do nothing, so whatever is sent afterwards comes from the menu command itself
    // and not from a change to the model.
    undo.registerUndo([] {});
    undo.registerUndo([] {});
    scripts.clear();
    controller->UndoMenuAction();
    EXPECT_GE(countStartingWith(kInitializeCall), 1);
    EXPECT_GE(countStartingWith(kSymbolsCall), 1);

    controller->switchDisplayMode(1);
    // Cleared after the mode switch, so that anything the switch sends is not counted against the
    // redo.
    scripts.clear();
    controller->RedoMenuAction();
    EXPECT_EQ(countStartingWith(kInitializeCall), 0);
}

TEST_F(EditorPreview, aLoadedPage_computesTheModelsValuesForItsVariables)
{
    controller->viewDidLoad();
    // The model's map before the bundle is pointed elsewhere (the key path list is read once).
    ASSERT_FALSE(keypathlist::keyPathList().isEmpty());
    const CssVariables map = controller->previewModel()->cssVariableValues();
    ASSERT_FALSE(map.isEmpty());

    // A page declaring some of the theme's variables with placeholders, one the map lacks, and one
    // whose value holds a colon.
    QStringList names;
    // Takes at most 24 names in map order, and only colour values, which can be compared with the
    // page's text as they are.
    for (auto it = map.cbegin(); it != map.cend() && names.size() < 24; ++it) {
        if (it.value().startsWith(QLatin1Char('#')))
            names << it.key();
    }
    ASSERT_FALSE(names.isEmpty());
    QString declarations;
    // The placeholder marks a variable that was not filled in: if the page still computes
    // #01020304, the model's value never arrived.
    for (const QString &name : names)
        declarations += QStringLiteral("\n    --%1: #01020304;").arg(name);
    // The unknown name must keep its declared value. The font line must come through as a:b, which
    // fails if a declaration is split at its last colon or cut at the second.
    declarations += QStringLiteral("\n    --999999: #0A0B0C0D;\n    --font: a:b;");
    // The arg call binds to the last literal alone, so only the body rule's marker is replaced,
    // with the first name, and the declarations are not searched for markers.
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><style>\n:root {") + declarations +
                         QStringLiteral("\n}\nbody { background: var(--%1); }\n</style></head>"
                                        "<body><div id=\"x\">x</div></body></html>")
                             .arg(names.first());

    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    const QString pages = bundle.path() + QStringLiteral("/Contents/Resources/WindowTabViewResources");
    ASSERT_TRUE(QDir().mkpath(pages));
    QFile file(pages + QStringLiteral("/mixer.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(page.toUtf8());
    // Writes are buffered, so the file has to be closed before the preview reads it.
    file.close();

    bool loaded = false;
    // Unlike the other cases, this one takes the signal's result: a load that fails or is cut
    // short reports false and does not end the wait.
    QObject::connect(preview->webView(), &QWebEngineView::loadFinished, preview->webView(),
                     [&](bool ok) { loaded = ok; });
    {
        // The override ends before the load has finished, so loadPage must find the page's file
        // during the call itself.
        const BundleOverride fixture(bundle.path());
        preview->loadPage(1);
    }
    ASSERT_TRUE(webtest::waitUntil([&] { return loaded; }));

    QStringList probes = names;
    // Appended after the names, so their answers lie at names.size() and the place after it: with
    // 24 names, at 24 and 25.
    probes << QStringLiteral("999999") << QStringLiteral("font");
    QString script = QStringLiteral("(function(){var s=getComputedStyle(document.documentElement);return [");
    for (const QString &name : probes)
        script += QStringLiteral("s.getPropertyValue('--%1').trim(),").arg(name);
    // The trailing comma left by the loop adds no element to a JavaScript array, so the answer has
    // as many entries as there are probes.
    script += QStringLiteral("];})()");
    QVariantList values;
    bool answered = false;
    preview->webView()->page()->runJavaScript(script, [&](const QVariant &result) {
        values = result.toList();
        answered = true;
    });
    ASSERT_TRUE(webtest::waitUntil([&] { return answered; }));
    ASSERT_EQ(values.size(), probes.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(values[i].toString(), map.value(names[i]));
    }
    EXPECT_EQ(values[names.size()].toString(), QStringLiteral("#0A0B0C0D"));
    EXPECT_EQ(values[names.size() + 1].toString(), QStringLiteral("a:b"));
}

// The theme menu's hover data carries the symbol lists of the theme's tree: an element whose
// template page exists names it, one whose page is missing falls back to the default page.
TEST(ThemeMenuSymbols, previewData_carriesTheSymbolListsOfTheThemesTree)
{
    // Read before the override below is in force, because the links made later must point into the
    // real bundle.
    const QString realResources = Bundle::main().resourcePath();
    NSTreeNodeUtility &utility = NSTreeNodeUtility::sharedInstance();
    NSTreeNode::Ptr tree = utility.defaultTree();
    ASSERT_TRUE(tree);
    // Two nodes of plain key paths and text values become image elements of a user theme.
    std::vector<std::shared_ptr<VTNodeData>> picked;
    // A std::function rather than auto, since the lambda calls itself. It visits a node before its
    // children, and that order decides which two nodes are picked and how they are sorted.
    std::function<void(const NSTreeNode *)> walk = [&](const NSTreeNode *node) {
        for (const NSTreeNode::Ptr &child : node->childNodes()) {
            const std::shared_ptr<VTNodeData> &data = child->representedObject();
            // The size test only stops the picking; the walk still goes through the rest of the
            // tree. Testing firstKeyPath here is what allows the plain dereference below.
            if (picked.size() < 2 && data && data->firstKeyPath() && data->colorNameRef().isString() &&
                !data->firstKeyPath()->contains(QRegularExpression(QStringLiteral("[#?]"))))
                picked.push_back(data);
            walk(child.get());
        }
    };
    walk(tree.get());
    ASSERT_EQ(picked.size(), 2u);
    const QStringList keyPaths{*picked[0]->firstKeyPath(), *picked[1]->firstKeyPath()};
    // These texts serve as page names: a classic.html is created for the first element further
    // down, and no brushed.html for the second.
    picked[0]->setColorNameRef(PlistValue(QStringLiteral("classic")));
    picked[1]->setColorNameRef(PlistValue(QStringLiteral("brushed")));
    const QString themeFolder = Utility::sharedInstance().getThemeFolderPath();
    ASSERT_TRUE(QDir().mkpath(themeFolder));
    ASSERT_TRUE(utility.saveTheme(tree.get(), themeFolder + QStringLiteral("/Mine.qorvt"), true));

    // A bundle like the built one with the element list and the first element's template page.
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    const QString resources = bundle.path() + QStringLiteral("/Contents/Resources");
    ASSERT_TRUE(QDir().mkpath(resources));
    for (const QString &entry : QDir(realResources).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        ASSERT_TRUE(
            QFile::link(realResources + QLatin1Char('/') + entry, resources + QLatin1Char('/') + entry));
    PlistArray elements;
    // The list keeps the tree's order, which the expected texts at the end rely on.
    for (const QString &keyPath : keyPaths)
        elements.append(PlistValue(keyPath));
    ASSERT_TRUE(plist::writeFile(resources + QStringLiteral("/svgKeyPathList.plist"), PlistValue(elements)));
    const QString pagePath = resources + QStringLiteral("/WindowTabViewResources/") + keyPaths[0] +
                             QStringLiteral("/classic.html");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pagePath).path()));
    QFile page(pagePath);
    // Opening for writing creates the file, and it stays empty: its presence is enough for the
    // lookup.
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();

    // Stays in force until the end of the test, because the lookup of template pages happens
    // inside themePreviewData. Declared after the temporary folder, it is undone before that
    // folder is removed.
    const BundleOverride fixture(bundle.path());
    EditorViews views;
    editorpreviewviews::fill(views);
    const PlistDict data = views.themeMenu->themePreviewData(QStringLiteral("Mine"), false);
    ASSERT_FALSE(data.isEmpty());
    // Joining with a bar lets one comparison cover number, order and content of the elements.
    const auto texts = [&](const char *key) {
        QStringList result;
        for (const PlistValue &element : data.value(QString::fromLatin1(key)).toArray())
            result << element.toString();
        return result.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(texts("svgKeyPaths"), keyPaths.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(texts("svgKeyPathsValue"),
              ("./" + keyPaths[0] + "/classic.html|./" + keyPaths[1] + "/default.html").toStdString());
    // A lone bar means two elements, both empty; an empty list or a single empty element would
    // give an empty text.
    EXPECT_EQ(texts("svgColorMapping"), "|");
}

} // namespace
