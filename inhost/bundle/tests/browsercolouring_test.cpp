// The browser, library, file browser, toolbar and pop-up colouring and the named-colour route, on
// small host classes of the test's own: each replacement on and off its condition, with and
// without the theme's colour.

#include "browsertestclasses.h"
#include "bundlefixture.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/hostservices.h"
#include "testsupport/hostkitfixtures.h"
#include "themeutility.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using namespace browsertest;

// The class is looked up by name at each call, so it must be registered first. The fixture's SetUp
// calls registerBrowserHost before a test body runs.
hk::Obj make(const char *className)
{
    return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass(className), "alloc"_sel), "init"_sel);
}

// Views start from initWithFrame: instead of init. The default frame serves the tests that don't
// look at geometry; the controls view test passes its own, since it reads a pixel at a fixed
// place.
hk::Obj makeView(const char *className, const rt::Rect &frame = {{0, 0}, {100, 40}})
{
    return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass(className), "alloc"_sel), "initWithFrame:"_sel,
                             frame);
}

// Gives each test the same start: host classes registered, their records reset, a theme selected
// and no theme entries. A test that needs colours calls setTheme itself, and one that doesn't is a
// test of the route without a key.
class BrowserColouringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The classes come before anything else here, because make and makeView find them by name.
        registerBrowserHost();
        resetHostRecords();
        writeSelectedTheme(QStringLiteral("Night"));
        // An empty list is written instead of leaving the helper alone, so the entries of the test
        // before cannot answer for this one.
        setTheme({});
    }

    // Replaces the theme's whole set of entries, not just the ones named: tests that call
    // setTheme({}) after a filled one expect the host's colours back. It may be called in the
    // middle of a test, and lookups from then on must see the new set.
    static void setTheme(const std::vector<std::pair<QString, hk::Obj>> &entries)
    {
        writePluginHelper(entries);
        // The reload is asked for after the write, so that the next lookup reads the new entries.
        // Without it a lookup could still answer from those read earlier in the same process.
        ThemeUtility::reloadOnNextUseForTesting();
    }
};

// --- The named-colour route ---

class NamedColourTest : public BrowserColouringTest
{
protected:
    // Builds an application bundle with three colour catalogues. "Shared" is in two of them with
    // different greys, 0.3 in the main one and 0.9 in MAResources, so the grey that comes back
    // tells which catalogue answered.
    void SetUp() override
    {
        // GoogleTest calls only the overriding SetUp, so the base one has to be called by hand;
        // without it no class would be registered and no theme written.
        BrowserColouringTest::SetUp();
        // A fatal failure in SetUp leaves this function and keeps the test body from running, so
        // no test goes on without a directory to build in.
        ASSERT_TRUE(m_dir.isValid());
        const QString app = hktest::makeHost(m_dir.path());
        hktest::writeCatalog(app + QStringLiteral("/Contents/Resources/Assets.car"),
                             {{QStringLiteral("HostOnly"), {0.2, 0.4, 0.6, 1}},
                              {QStringLiteral("Shared"), {0.3, 0.3, 0.3, 1}}});
        // "ResourcesOnly" is in this catalogue alone, which makes it the name that shows the
        // fallback from the main catalogue to the shared resources.
        hktest::makeFramework(app, QStringLiteral("MAResources"),
                              QStringLiteral("com.apple.music.apps.MAResources"),
                              {{QStringLiteral("ResourcesOnly"), {0.8, 0.1, 0.1, 1}},
                               {QStringLiteral("Shared"), {0.9, 0.9, 0.9, 1}}});
        // "GuiColour" is only here, in a framework that the main catalogue's lookup must not fall
        // back to.
        hktest::makeFramework(app, QStringLiteral("MAGUI"), QStringLiteral("com.apple.MAGUI"),
                              {{QStringLiteral("GuiColour"), {0.1, 0.7, 0.2, 1}}});
        // The lookups under "#$assets-mainBundleID" depend on this path, so the bundle is complete
        // before it is set.
        hk::setMainBundlePath(app);
    }

    // Asks by the same class method the host uses, so the replaced route is what answers. The
    // result is empty when no catalogue in the route has the name.
    static hk::Obj named(const char *catalog, const char *name)
    {
        return rt::send<hk::Obj>(rt::lookUpClass("NSColor"), "colorWithCatalogName:colorName:"_sel,
                                 hk::str(catalog), hk::str(name));
    }

    // Removes its directory when the fixture is destroyed, so the bundle lasts exactly as long as
    // the test that reads it.
    QTemporaryDir m_dir;
};

TEST_F(NamedColourTest, catalogueRoute_themeThenHostThenSharedResources)
{
    // The two entries test opposite things: "Shared" must win over the main catalogue's colour,
    // while "GuiColour" must not show up when MAGUI's own catalogue is asked.
    setTheme({{QStringLiteral("Shared"), sRGB(10, 20, 30)}, {QStringLiteral("GuiColour"), sRGB(40, 50, 60)}});
    struct Case
    {
        const char *catalog;
        const char *name;
        std::optional<Color> expected; // none: nil
    };
    // For "Shared" there are three candidates: about 0.04, 0.08 and 0.12 from the theme, 0.3 from
    // the main catalogue and 0.9 from MAResources. The first row expects the theme's, and the same
    // name asked of MAResources directly expects 0.9.
    const Case cases[] = {
        // The theme's colour for the name, before the host's own.
        {"#$assets-mainBundleID", "Shared", Color::srgb(10 / 255.0, 20 / 255.0, 30 / 255.0)},
        {"#$assets-mainBundleID", "HostOnly", Color::srgb(0.2, 0.4, 0.6)},
        // Neither the theme nor the main catalogue: the shared resources framework's.
        {"#$assets-mainBundleID", "ResourcesOnly", Color::srgb(0.8, 0.1, 0.1)},
        {"#$assets-mainBundleID", "Nowhere", std::nullopt},
        // Another catalogue never asks the theme, though it has the name.
        {"#$assets-com.apple.MAGUI", "GuiColour", Color::srgb(0.1, 0.7, 0.2)},
        {"#$assets-com.apple.music.apps.MAResources", "Shared", Color::srgb(0.9, 0.9, 0.9)},
        {"#$assets-com.apple.MAGUI", "ResourcesOnly", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.catalog) + " " + c.name);
        const hk::Obj colour = named(c.catalog, c.name);
        // The rows that expect nil end here, because there is neither a colour to convert nor an
        // expected value to dereference.
        if (!c.expected) {
            EXPECT_FALSE(colour);
            continue;
        }
        // A failure here ends the whole test and not just this row, since the next line needs a
        // colour.
        ASSERT_TRUE(colour);
        expectNear(hk::srgbOf(colour), *c.expected);
    }
}

TEST_F(NamedColourTest, sharedResourcesColour_askedAgain_stillComesAfterThemeAndHost)
{
    // A name answered by the shared resources framework is asked again in the route's order: a
    // theme that gains the name wins over it, and a name found nowhere stays nil.
    for (int round = 0; round < 2; ++round) {
        // The second round asks the same names again, so an answer kept from the first must still
        // have the right colour and catalogue, and a miss must stay a miss.
        SCOPED_TRACE(round);
        const hk::Obj shared = named("#$assets-mainBundleID", "ResourcesOnly");
        ASSERT_TRUE(shared);
        expectNear(hk::srgbOf(shared), Color::srgb(0.8, 0.1, 0.1));
        // The colour names the catalogue that answered, not the one asked: the request was for the
        // main bundle, the identity is that of MAResources.
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(shared, "catalogNameComponent"_sel)),
                  QStringLiteral("#$assets-com.apple.music.apps.MAResources"));
        EXPECT_FALSE(named("#$assets-mainBundleID", "Nowhere"));
    }
    // By now the framework has answered this name twice. The theme's 70, 80, 90 must still replace
    // 0.8, 0.1, 0.1, so a remembered framework colour may not be returned before the theme is
    // asked.
    setTheme({{QStringLiteral("ResourcesOnly"), sRGB(70, 80, 90)}});
    expectNear(hk::srgbOf(named("#$assets-mainBundleID", "ResourcesOnly")),
               Color::srgb(70 / 255.0, 80 / 255.0, 90 / 255.0));
}

TEST_F(NamedColourTest, hostCatalogueColour_keepsItsCatalogueIdentity)
{
    // A colour the host's own lookup finds comes back as the host made it: a catalogue colour.
    const hk::Obj colour = named("#$assets-mainBundleID", "HostOnly");
    ASSERT_TRUE(colour);
    // 2 is AppKit's catalogue colour type. A colour rebuilt from its components would answer 0,
    // even if it looked the same.
    EXPECT_EQ(rt::send<qint64>(colour, "type"_sel), 2);
    EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(colour, "colorNameComponent"_sel)), QStringLiteral("HostOnly"));
}

TEST_F(BrowserColouringTest, stepSequencerHeader_themeOrHost)
{
    // The same class method is sent before and after the theme gains its key, so the replacement
    // has to look the key up at each call and fall through to the host's colour when there is
    // none.
    rt::Class *colorClass = rt::lookUpClass("NSColor");
    expectNear(hk::srgbOf(rt::send<hk::Obj>(colorClass, "stepSequencerRowHeadersBackgroundColor"_sel)),
               kHostStepSequencer);
    setTheme({{QStringLiteral("StepSequencerHeader_EmptyAreaBelow"), sRGB(1, 2, 3)}});
    expectNear(hk::srgbOf(rt::send<hk::Obj>(colorClass, "stepSequencerRowHeadersBackgroundColor"_sel)),
               Color::srgb(1 / 255.0, 2 / 255.0, 3 / 255.0));
}

// --- Tables, outline, tab and split views ---

TEST_F(BrowserColouringTest, themeVariant_colorsLoopBrowserTablesAndEveryOutline)
{
    // Grid and background use different channels, red 11 and green 22, so a colour that lands on
    // the wrong property fails the comparison.
    const Color grid = Color::srgb(11 / 255.0, 0, 0);
    const Color background = Color::srgb(0, 22 / 255.0, 0);
    struct Case
    {
        const char *cls;
        bool gridKey;
        bool backgroundKey;
        bool coloured;
    };
    // The first five rows vary the class with both keys present, the last three vary the keys.
    // "MAKitTableView" is contained in "MyMAKitTableView" yet only the longer name is coloured, so
    // a match on part of the name would fail here.
    const Case cases[] = {
        {"MALoopBrowserTableView", true, true, true},  {"MyMAKitTableView", true, true, true},
        {"OtherKitTableView", true, true, false},      {"MAKitTableView", true, true, false},
        {"MAKitOutlineView", true, true, true},        {"MALoopBrowserTableView", true, false, true},
        {"MALoopBrowserTableView", false, true, true}, {"MAKitOutlineView", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + (c.gridKey ? " grid" : "") +
                     (c.backgroundKey ? " background" : ""));
        std::vector<std::pair<QString, hk::Obj>> theme;
        if (c.gridKey)
            theme.emplace_back(QStringLiteral("LoopBrowserGridColor"), sRGB(11, 0, 0));
        if (c.backgroundKey)
            theme.emplace_back(QStringLiteral("LoopBrowserControlBackgroundColor"), sRGB(0, 22, 0));
        setTheme(theme);
        const hk::Obj table = makeView(c.cls);
        // The host's colours are read before the variant is set and compared later as objects. An
        // untouched property must still hold the very same object, which is stricter than an equal
        // colour.
        const hk::Obj hostGrid = rt::send<hk::Obj>(table, "gridColor"_sel);
        const hk::Obj hostBackground = rt::send<hk::Obj>(table, "backgroundColor"_sel);
        rt::send(table, "setThemeVariant:"_sel, qint64(3));
        // The host's own setter ran first, with the caller's variant.
        EXPECT_EQ(themeVariantOf(table), 3);
        // Each key governs only its own property. For MALoopBrowserTableView with the grid key
        // alone, gridSet is true and backgroundSet false, so the grid turns red 11 and the
        // background stays the host's object.
        const bool gridSet = c.coloured && c.gridKey;
        const bool backgroundSet = c.coloured && c.backgroundKey;
        if (gridSet)
            expectNear(hk::srgbOf(rt::send<hk::Obj>(table, "gridColor"_sel)), grid);
        else
            EXPECT_EQ(rt::send<hk::Obj>(table, "gridColor"_sel).get(), hostGrid.get());
        if (backgroundSet)
            expectNear(hk::srgbOf(rt::send<hk::Obj>(table, "backgroundColor"_sel)), background);
        else
            EXPECT_EQ(rt::send<hk::Obj>(table, "backgroundColor"_sel).get(), hostBackground.get());
    }
}

TEST_F(BrowserColouringTest, gridStyleMask_loopBrowserTableAlwaysGetsVerticalLines)
{
    // No theme entry is set in this test: the mask is replaced by class alone, whatever the theme
    // holds.
    struct Case
    {
        const char *cls;
        qint64 asked;
        qint64 expected;
    };
    // 1 is AppKit's solid vertical line and 2 the solid horizontal one. The asked mask is replaced
    // and not added to: 2 combined with 1 would give 3, but 1 is expected. MyMAKitTableView,
    // though coloured like the loop browser's table, keeps the mask it was given.
    const Case cases[] = {
        {"MALoopBrowserTableView", 0, 1}, {"MALoopBrowserTableView", 2, 1}, {"MALoopBrowserTableView", 3, 1},
        {"MyMAKitTableView", 0, 0},       {"MyMAKitTableView", 2, 2},       {"OtherKitTableView", 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " asked " + std::to_string(c.asked));
        const hk::Obj table = makeView(c.cls);
        rt::send(table, "setGridStyleMask:"_sel, c.asked);
        EXPECT_EQ(rt::send<qint64>(table, "gridStyleMask"_sel), c.expected);
    }
}

TEST_F(BrowserColouringTest, setLayer_colorsTheLoopBrowserHeaders)
{
    struct Case
    {
        const char *view;
        const char *parent; // null: none
        const char *key;
        bool coloured;
    };
    // Two separate rules are covered. A MAKitTabView takes the pane header key, but only inside a
    // MALoopBrowserSplitView; a MALoopBrowserSplitView takes the header key and needs no parent.
    const Case cases[] = {
        {"MAKitTabView", "MALoopBrowserSplitView", "LoopBrowser_PaneHeaderColor", true},
        {"MAKitTabView", "MASplitView", "LoopBrowser_PaneHeaderColor", false},
        {"MAKitTabView", nullptr, "LoopBrowser_PaneHeaderColor", false},
        // Only its own key: the other one changes nothing.
        {"MAKitTabView", "MALoopBrowserSplitView", "LoopBrowserHeaderColor", false},
        {"MALoopBrowserSplitView", nullptr, "LoopBrowserHeaderColor", true},
        {"MASplitView", nullptr, "LoopBrowserHeaderColor", false},
        {"MALoopBrowserSplitView", nullptr, "LoopBrowser_PaneHeaderColor", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.view) + " in " + (c.parent ? c.parent : "nothing") + ", " + c.key);
        // Just one key is in the theme for each row, so a view that read the other rule's key
        // would find it and be coloured where the host's colour is expected.
        setTheme({{QString::fromLatin1(c.key), sRGB(0, 0, 200)}});
        const hk::Obj view = makeView(c.view);
        hk::Obj parent;
        if (c.parent) {
            parent = makeView(c.parent);
            // The view gets its parent before its layer, because the parent at the time of
            // setLayer: decides the colour.
            rt::send(parent, "addSubview:"_sel, view);
        }
        const hk::Obj layer = make("CALayer");
        // The layer has a known colour before it is handed over. In the rows without colouring,
        // this same colour must still be there afterwards.
        rt::send(layer, "setBackgroundColor:"_sel, hk::makeCGColor(kHostLayer));
        rt::send(view, "setLayer:"_sel, layer);
        // The view must hold the layer it was given: the colour goes onto that object, not onto a
        // substitute.
        EXPECT_EQ(rt::send<hk::Obj>(view, "layer"_sel).get(), layer.get());
        const Color expected = c.coloured ? Color::srgb(0, 0, 200 / 255.0) : kHostLayer;
        expectNear(hk::srgbOf(rt::send<hk::Obj>(layer, "backgroundColor"_sel)), expected);
    }
}

TEST_F(BrowserColouringTest, autosaveName_librarySearchTableGetsSolidVerticalLinesAndTheme)
{
    struct Case
    {
        const char *name;
        bool separatorKey;
        bool colourKey;
    };
    const Case cases[] = {
        {"LibrarySearchTableView", true, true},
        {"LibrarySearchTableView", false, true},
        {"LibrarySearchTableView", false, false},
        {"OtherTableView", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.separatorKey ? " separator" : "") +
                     (c.colourKey ? " colour" : ""));
        std::vector<std::pair<QString, hk::Obj>> theme;
        if (c.separatorKey)
            theme.emplace_back(QStringLiteral("TableViewSeparatorColor"), sRGB(5, 0, 0));
        if (c.colourKey)
            theme.emplace_back(QStringLiteral("TableviewColor"), sRGB(0, 6, 0));
        // The upper-case spelling is not the key the table reads.
        theme.emplace_back(QStringLiteral("TableViewColor"), sRGB(99, 99, 99));
        setTheme(theme);
        const hk::Obj table = makeView("NSTableView");
        // The table starts with horizontal lines, so both outcomes can be seen: the library table
        // goes from 2 to 1, another table stays at 2.
        rt::send(table, "setGridStyleMask:"_sel, qint64(2));
        // Kept as objects for the identity checks below. They are read after the mask and before
        // the autosave name, which is the call that triggers the replacement.
        const hk::Obj hostGrid = rt::send<hk::Obj>(table, "gridColor"_sel);
        const hk::Obj hostBackground = rt::send<hk::Obj>(table, "backgroundColor"_sel);
        rt::send(table, "setAutosaveName:"_sel, hk::str(c.name));
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(table, "autosaveName"_sel)), QString::fromLatin1(c.name));
        const bool library = QLatin1String(c.name) == QLatin1String("LibrarySearchTableView");
        // The mask does not depend on the theme: the third row has neither key and the library
        // table still goes to 1.
        EXPECT_EQ(rt::send<qint64>(table, "gridStyleMask"_sel), library ? 1 : 2);
        if (library && c.separatorKey)
            expectNear(hk::srgbOf(rt::send<hk::Obj>(table, "gridColor"_sel)), Color::srgb(5 / 255.0, 0, 0));
        else
            EXPECT_EQ(rt::send<hk::Obj>(table, "gridColor"_sel).get(), hostGrid.get());
        // The decoy spelling is in the theme in all four rows. In the third it is the only entry,
        // and the background must still be the host's own object, not grey 99.
        if (library && c.colourKey)
            expectNear(hk::srgbOf(rt::send<hk::Obj>(table, "backgroundColor"_sel)),
                       Color::srgb(0, 6 / 255.0, 0));
        else
            EXPECT_EQ(rt::send<hk::Obj>(table, "backgroundColor"_sel).get(), hostBackground.get());
    }
}

// --- Pop-up buttons ---

TEST_F(BrowserColouringTest, quickHelpID_loopsMenuTitleColour)
{
    struct Case
    {
        hk::Obj helpID;
        bool key;
        bool coloured;
    };
    // The identifier is an untyped object, so the rows also give a number and nil. Neither may be
    // taken for the loops menu, and neither may break the comparison with its name.
    const Case cases[] = {
        {hk::str("LPB_023_LoopsMenu"), true, true},
        {hk::str("LPB_023_LoopsMenu"), false, false},
        {hk::str("LPB_024_Other"), true, false},
        {hk::number(qint64(23)), true, false},
        {hk::Obj(), true, false},
    };
    for (const Case &c : cases) {
        // Nil is named by hand here, so describe is only called with an object.
        SCOPED_TRACE(c.helpID ? hk::describe(c.helpID).toStdString() : "nil");
        // Both branches spell out the vector type because a conditional expression cannot choose
        // between bare braced lists.
        setTheme(c.key ? std::vector<std::pair<QString, hk::Obj>>{{QStringLiteral("LoopPacksMenuTitleColor"),
                                                                   sRGB(0, 77, 0)}}
                       : std::vector<std::pair<QString, hk::Obj>>{});
        const hk::Obj button = makeView("MAPopUpButton");
        rt::send(button, "setQuickHelpID:"_sel, c.helpID);
        // The host's setter ran in every case, with the identifier given.
        EXPECT_EQ(popUpRecordOf(button).quickHelpIDs, 1);
        // Compared by address, so the identifier has to reach the host's setter as the same
        // object; for the last row both sides are null.
        EXPECT_EQ(popUpRecordOf(button).quickHelpID.get(), c.helpID.get());
        // The title colour must stay empty both when the identifier is another one and when it
        // fits but the theme has no key.
        const hk::Obj title = popUpRecordOf(button).titleColor;
        if (c.coloured) {
            ASSERT_TRUE(title);
            expectNear(hk::srgbOf(title), Color::srgb(0, 77 / 255.0, 0));
        } else {
            EXPECT_FALSE(title);
        }
    }
}

TEST_F(BrowserColouringTest, sendsOnFaderHackState_arrowColourByState)
{
    // The two keys have unrelated names but form a pair: the first is for state 0, the second for
    // state 1. Red and green keep them apart.
    setTheme({{QStringLiteral("popupButtonMenuArrowColorOff"), sRGB(100, 0, 0)},
              {QStringLiteral("sendsOnFaderPopupMenuArrowColorOn"), sRGB(0, 100, 0)}});
    struct Case
    {
        qint64 state;
        Color expected;
    };
    // State 0 gives red 100 and state 1 gives green 100. The states 2 and -1 show that the on
    // colour belongs to exactly 1 and not to all states other than 0.
    const Case cases[] = {
        {0, Color::srgb(100 / 255.0, 0, 0)},
        {1, Color::srgb(0, 100 / 255.0, 0)},
        // Any other state keeps the arrow the host set.
        {2, kHostArrow},
        {-1, kHostArrow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        // A new cell for each row, so an arrow colour set by the row before cannot pass for the
        // host's.
        const hk::Obj cell = make("MAPopUpButtonCell");
        rt::send(cell, "sendsOnFaderHackState:"_sel, c.state);
        EXPECT_EQ(popUpCellStateOf(cell), c.state);
        expectNear(hk::srgbOf(rt::send<hk::Obj>(cell, "menuArrowColor"_sel)), c.expected);
    }
    // Without the theme's colours the host's arrow stays, in both states.
    setTheme({});
    for (const qint64 state : {0, 1}) {
        SCOPED_TRACE(state);
        const hk::Obj cell = make("MAPopUpButtonCell");
        rt::send(cell, "sendsOnFaderHackState:"_sel, state);
        expectNear(hk::srgbOf(rt::send<hk::Obj>(cell, "menuArrowColor"_sel)), kHostArrow);
    }
}

// --- Toolbar buttons ---

class ToolbarButtonTest : public BrowserColouringTest
{
protected:
    // A toolbar button of that class whose cell shows its state (or not), with two images.
    static hk::Obj button(const char *cls, qint64 showsStateBy)
    {
        // The images are set on the cell and not on the button, because the button's own setImage:
        // is the replaced route that tints them. This way they keep their plain labels "first" and
        // "second".
        const hk::Obj b = makeView(cls);
        const hk::Obj cell = rt::send<hk::Obj>(b, "cell"_sel);
        rt::send(cell, "setShowsStateBy:"_sel, showsStateBy);
        rt::send(cell, "setImage:"_sel, plainImage("first"));
        rt::send(cell, "setAlternateImage:"_sel, plainImage("second"));
        return b;
    }
    static QString imageName(rt::Id image) { return imageLabel(image); }
    static hk::Obj cellOf(rt::Id b) { return rt::send<hk::Obj>(b, "cell"_sel); }
};

TEST_F(ToolbarButtonTest, setState_exchangesImagesOnceAndSetsTheOnBackground)
{
    setTheme({{QStringLiteral("On_OffToolbarIcons_OnBackgroundColor"), sRGB(0, 0, 120)}});
    // Both classes must behave alike, and each goes through the full round from off to on, on
    // again and back to off.
    for (const char *cls : {"MAABButton", "MAActionBarButton"}) {
        SCOPED_TRACE(cls);
        const hk::Obj b = button(cls, 1);
        // The rounded corner is read from the button's layer, so the button is made layer-backed
        // before the state is set.
        rt::send(b, "setWantsLayer:"_sel, true);
        const hk::Obj cell = cellOf(b);
        // The state is set on the cell, but the effects are spread over both objects: images and
        // background belong to the cell, border and corner radius to the button.
        rt::send(cell, "setState:"_sel, qint64(1));
        EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "image"_sel)), QStringLiteral("second"));
        EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "alternateImage"_sel)), QStringLiteral("first"));
        EXPECT_FALSE(rt::send<bool>(b, "isBordered"_sel));
        expectNear(hk::srgbOf(rt::send<hk::Obj>(cell, "backgroundColor"_sel)),
                   Color::srgb(0, 0, 120 / 255.0));
        EXPECT_EQ(rt::send<double>(rt::send<hk::Obj>(b, "layer"_sel), "cornerRadius"_sel), 7.0);
        // On again: no second exchange.
        rt::send(cell, "setState:"_sel, qint64(1));
        // If each call exchanged the images, this second one would bring "first" back. The
        // exchange has to depend on the state changing, not on the state being on.
        EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "image"_sel)), QStringLiteral("second"));
        // Off: bordered again, images back.
        rt::send(cell, "setState:"_sel, qint64(0));
        EXPECT_TRUE(rt::send<bool>(b, "isBordered"_sel));
        EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "image"_sel)), QStringLiteral("first"));
        EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "alternateImage"_sel)), QStringLiteral("second"));
    }
}

TEST_F(ToolbarButtonTest, setState_onWithoutTheKeySetsNoBackground)
{
    const hk::Obj b = button("MAABButton", 1);
    const hk::Obj cell = cellOf(b);
    // A red background is there beforehand, so the nil expected below shows that turning on
    // without the key clears the background and does not merely leave it alone.
    rt::send(cell, "setBackgroundColor:"_sel, hk::makeColor(Color::srgb(1, 0, 0)));
    rt::send(cell, "setState:"_sel, qint64(1));
    EXPECT_FALSE(rt::send<hk::Obj>(cell, "backgroundColor"_sel));
    EXPECT_FALSE(rt::send<bool>(b, "isBordered"_sel));
}

TEST_F(ToolbarButtonTest, setState_changesNothingForOtherButtonsOrCellsNotShowingState)
{
    setTheme({{QStringLiteral("On_OffToolbarIcons_OnBackgroundColor"), sRGB(0, 0, 120)}});
    struct Case
    {
        const char *cls;
        qint64 showsStateBy;
    };
    // Each row breaks one of the two conditions: the first two have a fitting class but a cell
    // that does not show its state, the last two show their state but are of another class.
    const Case cases[] = {
        {"MAABButton", 0}, {"MAActionBarButton", 0}, {"NSButton", 1}, {"OtherToolbarButton", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " showsStateBy " + std::to_string(c.showsStateBy));
        const hk::Obj b = button(c.cls, c.showsStateBy);
        const hk::Obj cell = cellOf(b);
        // The border is read before the call and not assumed, since the classes need not start
        // with the same value.
        const bool borderedBefore = rt::send<bool>(b, "isBordered"_sel);
        rt::send(cell, "setState:"_sel, qint64(1));
        EXPECT_EQ(rt::send<qint64>(cell, "state"_sel), 1); // the host's setter ran
        EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "image"_sel)), QStringLiteral("first"));
        EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "alternateImage"_sel)), QStringLiteral("second"));
        EXPECT_FALSE(rt::send<hk::Obj>(cell, "backgroundColor"_sel));
        EXPECT_EQ(rt::send<bool>(b, "isBordered"_sel), borderedBefore);
    }
}

TEST_F(ToolbarButtonTest, setState_withOneImageOnlyExchangesNothing)
{
    const hk::Obj b = button("MAABButton", 1);
    const hk::Obj cell = cellOf(b);
    // With no alternate image, an exchange would move nil into the image and leave the button
    // without an icon. The state change must therefore leave both as they are.
    rt::send(cell, "setAlternateImage:"_sel, hk::Obj());
    rt::send(cell, "setState:"_sel, qint64(1));
    EXPECT_EQ(imageName(rt::send<hk::Obj>(cell, "image"_sel)), QStringLiteral("first"));
    EXPECT_FALSE(rt::send<hk::Obj>(cell, "alternateImage"_sel));
}

TEST_F(ToolbarButtonTest, setImage_tintsByKindAndState)
{
    // The reds 1, 2 and 3 stand for the one-click, off and on keys. The numbers in the table below
    // are these reds, so each row names the key it expects.
    setTheme({{QStringLiteral("OneClickToolbarIconsSymbolsColor"), sRGB(1, 0, 0)},
              {QStringLiteral("On_OffToolbarIcons_OffSymbolsColor"), sRGB(2, 0, 0)},
              {QStringLiteral("On_OffToolbarIcons_OnSymbolsColor"), sRGB(3, 0, 0)}});
    struct Case
    {
        const char *cls;
        qint64 showsStateBy;
        qint64 state;
        int imageTint;     // red of the tint, 0: untouched image
        int alternateTint; // -1: the alternate image is left as it was
    };
    // A button that does not show its state takes red 1 in state 0 and 1 alike, and its alternate
    // image is not touched. One that does takes its current state's colour for the image and the
    // opposite one for the alternate: off gives 2 and 3, on gives 3 and 2.
    const Case cases[] = {
        {"MAABButton", 0, 0, 1, -1}, {"MAActionBarButton", 0, 1, 1, -1}, {"MAABButton", 1, 0, 2, 3},
        {"MAABButton", 1, 1, 3, 2},  {"MAActionBarButton", 1, 1, 3, 2},  {"NSButton", 1, 1, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " showsStateBy " + std::to_string(c.showsStateBy) + " state " +
                     std::to_string(c.state));
        const hk::Obj b = button(c.cls, c.showsStateBy);
        // The state comes before the image because setImage: chooses the tints by the state at
        // that time. In the rows that expect the alternate "second", this call exchanges nothing,
        // as either the class or showsStateBy does not fit.
        rt::send(cellOf(b), "setState:"_sel, c.state);
        rt::send(b, "setImage:"_sel, plainImage("icon"));
        const hk::Obj image = rt::send<hk::Obj>(b, "image"_sel);
        EXPECT_EQ(imageName(image), c.imageTint ? QStringLiteral("icon tinted") : QStringLiteral("icon"));
        // An untouched image has no tint to compare, so its label above is the whole check.
        if (c.imageTint)
            expectNear(hk::srgbOf(tintOf(image)), Color::srgb(c.imageTint / 255.0, 0, 0));
        const hk::Obj alternate = rt::send<hk::Obj>(b, "alternateImage"_sel);
        if (c.alternateTint < 0) {
            EXPECT_EQ(imageName(alternate), QStringLiteral("second"));
        } else {
            // The alternate is made from the new icon too: its label changes from "second" to
            // "icon tinted".
            EXPECT_EQ(imageName(alternate), QStringLiteral("icon tinted"));
            expectNear(hk::srgbOf(tintOf(alternate)), Color::srgb(c.alternateTint / 255.0, 0, 0));
        }
    }
}

TEST_F(ToolbarButtonTest, setImage_withoutTheKeysTintsWithNone)
{
    const hk::Obj b = button("MAABButton", 1);
    rt::send(b, "setImage:"_sel, plainImage("icon"));
    // The host's tinting is asked with no colour; what it answers is what the button shows.
    EXPECT_EQ(imageName(rt::send<hk::Obj>(b, "image"_sel)), QStringLiteral("icon tinted"));
    EXPECT_FALSE(tintOf(rt::send<hk::Obj>(b, "image"_sel)));
    // Both images go through the tinting, so the alternate must lack a colour just as the image
    // does.
    EXPECT_FALSE(tintOf(rt::send<hk::Obj>(b, "alternateImage"_sel)));
}

TEST_F(ToolbarButtonTest, pressedButton_showsTheIconOfItsNewState)
{
    // Only the two colours of buttons that show their state are needed. Setting an image and
    // changing the state are tested together here: the first tints both images, the second
    // exchanges them.
    setTheme({{QStringLiteral("On_OffToolbarIcons_OffSymbolsColor"), sRGB(2, 0, 0)},
              {QStringLiteral("On_OffToolbarIcons_OnSymbolsColor"), sRGB(3, 0, 0)}});
    const hk::Obj b = button("MAABButton", 1);
    rt::send(b, "setButtonType:"_sel, qint64(1)); // push on/off
    // In AppKit setButtonType: also changes what the cell shows its state by, so the value given
    // by the helper is set again after it.
    rt::send(cellOf(b), "setShowsStateBy:"_sel, qint64(1));
    rt::send(b, "setImage:"_sel, plainImage("icon"));
    // The button is off when the icon is set, so the image has red 2 and the alternate red 3. The
    // click turns it on, the two are exchanged, and red 3 is shown without a new setImage:.
    rt::send(b, "performClick:"_sel, hk::Obj());
    EXPECT_EQ(rt::send<qint64>(b, "state"_sel), 1);
    expectNear(hk::srgbOf(tintOf(rt::send<hk::Obj>(b, "image"_sel))), Color::srgb(3 / 255.0, 0, 0));
    // The second click exchanges them back, so the off colour returns with the off state.
    rt::send(b, "performClick:"_sel, hk::Obj());
    EXPECT_EQ(rt::send<qint64>(b, "state"_sel), 0);
    expectNear(hk::srgbOf(tintOf(rt::send<hk::Obj>(b, "image"_sel))), Color::srgb(2 / 255.0, 0, 0));
}

// --- Loop browser search buttons ---

TEST_F(BrowserColouringTest, searchLabels_rowsTakeTheirKeysByState)
{
    // Each of the four combinations of row and state has its own red, from 10 to 40, so the number
    // found tells which key was used.
    setTheme({{QStringLiteral("LoopbrowserSearchButtonTitleOn"), sRGB(10, 0, 0)},
              {QStringLiteral("LoopbrowserSearchButtonTitleOff"), sRGB(20, 0, 0)},
              {QStringLiteral("LoopbrowserSearchButtonTitleSecondRowOn"), sRGB(30, 0, 0)},
              {QStringLiteral("LoopbrowserSearchButtonTitleSecondRowOff"), sRGB(40, 0, 0)}});
    struct Case
    {
        const char *text;
        qint64 state;
        std::vector<std::pair<int, int>> expected; // index, red of its foreground (-1: none)
    };
    // In "Bass\nAll" the first row is at 0 to 3, the line feed at 4 and the second row at 5 to 7.
    // State 2 takes the on colour, like 1. In "A\nB\nC" the letters are at 0, 2 and 4, and the
    // third row uses the second row's colour.
    const Case cases[] = {
        {"Bass", 1, {{0, 10}, {3, 10}}},
        {"Bass", 0, {{0, 20}, {3, 20}}},
        {"Bass", 2, {{0, 10}}},
        // Two rows: the host colours each row's text and leaves the line feed uncoloured.
        {"Bass\nAll", 1, {{0, 10}, {3, 10}, {4, -1}, {5, 30}, {7, 30}}},
        {"Bass\nAll", 0, {{0, 20}, {4, -1}, {5, 40}}},
        {"A\nB\nC", 1, {{0, 10}, {2, 30}, {4, 30}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " state " + std::to_string(c.state));
        const hk::Obj cell = make("MALoopBrowserSegmentedTextLabelCell");
        rt::send(cell, "setStringValue:"_sel, hk::str(c.text));
        // The text and the state are both set before the string is asked for, since the colours
        // depend on the two together.
        rt::send(cell, "setState:"_sel, c.state);
        const hk::Obj string = rt::send<hk::Obj>(cell, "attributedString"_sel);
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(string, "string"_sel)), QString::fromLatin1(c.text));
        for (const auto &[index, red] : c.expected) {
            SCOPED_TRACE(index);
            // The last argument is where the attribute's range would be written; an empty value is
            // passed because only the colour at this index matters.
            const hk::Obj fg = rt::send<hk::Obj>(string, "attribute:atIndex:effectiveRange:"_sel,
                                                 hk::str("NSColor"), qint64(index), rt::Value());
            if (red < 0) {
                // Position 4 had no colour from the host and must not gain one, so the replacement
                // may recolour text but not the gap between the rows.
                EXPECT_FALSE(fg);
                continue;
            }
            ASSERT_TRUE(fg);
            expectNear(hk::srgbOf(fg), Color::srgb(red / 255.0, 0, 0));
        }
    }
}

TEST_F(BrowserColouringTest, searchLabels_keepTheHostsColoursWithoutTheKeysOrAFixedString)
{
    setTheme({{QStringLiteral("LoopbrowserSearchButtonTitleOn"), sRGB(10, 0, 0)}});
    // Only the first row's key: the second row stays the host's.
    const hk::Obj cell = make("MALoopBrowserSegmentedTextLabelCell");
    rt::send(cell, "setStringValue:"_sel, hk::str("Bass\nAll"));
    rt::send(cell, "setState:"_sel, qint64(1));
    const hk::Obj string = rt::send<hk::Obj>(cell, "attributedString"_sel);
    // Reads from the string taken above. The unchangeable string further down is a different
    // object and is read separately.
    const auto fgAt = [&string](qint64 index) {
        return hk::srgbOf(rt::send<hk::Obj>(string, "attribute:atIndex:effectiveRange:"_sel,
                                            hk::str("NSColor"), index, rt::Value()));
    };
    expectNear(fgAt(0), Color::srgb(10 / 255.0, 0, 0));
    // Index 5 is the "A" of "All", the first character after the line feed. Its key is missing, so
    // this row falls back by itself while the first is themed.
    expectNear(fgAt(5), kHostSecondRow);

    // A host string that cannot be changed is answered as it is.
    setLabelAnswersImmutable(true);
    // The theme's on key and the cell's state still hold, so only the unchangeable string keeps
    // the first row at the host's colour; before, the same position gave red 10.
    const hk::Obj fixed = rt::send<hk::Obj>(cell, "attributedString"_sel);
    expectNear(hk::srgbOf(rt::send<hk::Obj>(fixed, "attribute:atIndex:effectiveRange:"_sel,
                                            hk::str("NSColor"), qint64(0), rt::Value())),
               kHostFirstRow);
}

// --- File browser text ---

TEST_F(BrowserColouringTest, textAttributes_onlyFileBrowserCellsTakeTheTheme)
{
    const Color theme = Color::srgb(0, 0, 90 / 255.0);
    setTheme({{QStringLiteral("FileBrowserCellTextColor"), sRGB(0, 0, 90)}});
    struct Case
    {
        const char *cell;
        const char *table;      // null: no control view
        const char *dataSource; // null: none
        bool coloured;
    };
    // LGFileBrowserTextFieldCell needs nothing around it. ImageAndTextCell serves other tables
    // too, so it needs both the table class and the data source to fit; the rows after the first
    // full match each take one of these away.
    const Case cases[] = {
        {"LGFileBrowserTextFieldCell", nullptr, nullptr, true},
        {"ImageAndTextCell", "MyMAKitTableView", "LGMediaBrowserViewController", true},
        {"ImageAndTextCell", "MyMAKitTableView", "OtherDataSource", false},
        {"ImageAndTextCell", "MyMAKitTableView", nullptr, false},
        {"ImageAndTextCell", "OtherKitTableView", "LGMediaBrowserViewController", false},
        {"ImageAndTextCell", nullptr, nullptr, false},
        {"MATextFieldCell", nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " in " + (c.table ? c.table : "nothing") + " of " +
                     (c.dataSource ? c.dataSource : "nothing"));
        const hk::Obj cell = make(c.cell);
        // Table and source are declared outside the branches so that they live until the
        // attributes are set. In AppKit a cell does not own its control view, nor a table its data
        // source.
        hk::Obj table;
        hk::Obj source;
        if (c.table) {
            table = makeView(c.table);
            if (c.dataSource) {
                source = make(c.dataSource);
                rt::send(table, "setDataSource:"_sel, source);
            }
            rt::send(cell, "setControlView:"_sel, table);
        }
        // A string stands in for the font, which is enough to see that entries other than the
        // colour are passed on as they were.
        const hk::Obj given = hk::dictionary(
            {{hk::str("NSColor"), hk::makeColor(kHostText)}, {hk::str("NSFont"), hk::str("a font")}});
        rt::send(cell, "setTextAttributes:"_sel, given);
        const hk::Obj passed = textAttributesOf(cell);
        ASSERT_TRUE(passed);
        expectNear(hk::srgbOf(hk::objectForKey(passed, QStringLiteral("NSColor"))),
                   c.coloured ? theme : kHostText);
        EXPECT_EQ(hk::qstr(hk::objectForKey(passed, QStringLiteral("NSFont"))), QStringLiteral("a font"));
        // The caller's dictionary itself is never changed.
        expectNear(hk::srgbOf(hk::objectForKey(given, QStringLiteral("NSColor"))), kHostText);
    }
    setTheme({});
    const hk::Obj cell = make("LGFileBrowserTextFieldCell");
    const hk::Obj given = hk::dictionary({{hk::str("NSColor"), hk::makeColor(kHostText)}});
    rt::send(cell, "setTextAttributes:"_sel, given);
    // Without the key the host must receive the very dictionary it was given, so no copy may be
    // made when there is nothing to change.
    EXPECT_EQ(textAttributesOf(cell).get(), given.get());
}

TEST_F(BrowserColouringTest, binCells_takeTheFileBrowserColour)
{
    const Color theme = Color::srgb(0, 0, 90 / 255.0);
    for (const bool themed : {true, false}) {
        SCOPED_TRACE(themed ? "themed" : "no key");
        setTheme(themed
                     ? std::vector<std::pair<QString, hk::Obj>>{{QStringLiteral("FileBrowserCellTextColor"),
                                                                 sRGB(0, 0, 90)}}
                     : std::vector<std::pair<QString, hk::Obj>>{});
        // The same host colour is given in both rounds, so only the key decides whether it comes
        // back or the theme's does.
        const Color expected = themed ? theme : kHostText;
        const hk::Obj bin = make("BinTextFieldCell");
        rt::send(bin, "setTextColor:"_sel, hk::makeColor(kHostText));
        expectNear(hk::srgbOf(rt::send<hk::Obj>(bin, "textColor"_sel)), expected);

        const hk::Obj info = make("BinProEditableInfoFieldCell");
        // One dictionary serves both setters, so the plain and the bold attributes have to be
        // themed separately, each from the colour as the caller gave it.
        const hk::Obj given = hk::dictionary({{hk::str("NSColor"), hk::makeColor(kHostText)}});
        rt::send(info, "setAttributesPlain:"_sel, given);
        rt::send(info, "setAttributesBold:"_sel, given);
        expectNear(hk::srgbOf(hk::objectForKey(plainAttributesOf(info), QStringLiteral("NSColor"))),
                   expected);
        expectNear(hk::srgbOf(hk::objectForKey(boldAttributesOf(info), QStringLiteral("NSColor"))), expected);
    }
    // A text field cell of another kind keeps the colour it is given.
    setTheme({{QStringLiteral("FileBrowserCellTextColor"), sRGB(0, 0, 90)}});
    // This class takes the theme's colour through setTextAttributes: in the test above. Here it
    // shows that setTextColor: is only changed for the bin's cells, even with the key present.
    const hk::Obj other = make("LGFileBrowserTextFieldCell");
    rt::send(other, "setTextColor:"_sel, hk::makeColor(kHostText));
    expectNear(hk::srgbOf(rt::send<hk::Obj>(other, "textColor"_sel)), kHostText);
}

// --- Library panel ---

TEST_F(BrowserColouringTest, libraryController_headerFilterAndSelectedTitle)
{
    struct Case
    {
        const char *cls;
        bool headerKey;
        bool filterKey;
        const char *selected; // null: nothing selected
        bool hasArrowColour;
    };
    // The first five rows use a controller with both parts and vary the keys, the selection and
    // the arrow colour. The last three use classes that lack the header, the filter or both, where
    // the update must still run and leave the absent part alone.
    const Case cases[] = {
        {"FullLibraryController", true, true, "All Packs", true},
        {"FullLibraryController", false, false, "All Packs", true},
        {"FullLibraryController", true, true, "", true},
        {"FullLibraryController", true, true, nullptr, true},
        {"FullLibraryController", true, true, "All Packs", false},
        {"HeaderOnlyLibraryController", true, true, "All Packs", true},
        {"FilterOnlyLibraryController", true, true, "All Packs", true},
        {"CLgLibraryViewController", true, true, "All Packs", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + (c.headerKey ? " header" : "") + (c.filterKey ? " filter" : "") +
                     " selected " + (c.selected ? c.selected : "none") + (c.hasArrowColour ? " arrows" : ""));
        std::vector<std::pair<QString, hk::Obj>> theme;
        if (c.headerKey)
            theme.emplace_back(QStringLiteral("LibraryHeaderTextColor"), sRGB(0, 50, 0));
        if (c.filterKey)
            theme.emplace_back(QStringLiteral("LibrarySoundPacksFilterPopUpTextColor"), sRGB(0, 0, 60));
        setTheme(theme);
        setKitColorAnswers(c.hasArrowColour);
        const hk::Obj controller = make(c.cls);
        // Header and pop-up are taken from the test's own records and not by the getters, because
        // some of the classes do not respond to those and the untouched parts must be checked too.
        const hk::Obj header = libraryHeaderOf(controller);
        const hk::Obj popUp = libraryPopUpOf(controller);
        // Null adds no item at all, while an empty string adds and selects an item with an empty
        // title. Both must end without a coloured title, by different ways.
        if (c.selected) {
            rt::send(popUp, "addItemWithTitle:"_sel, hk::str(c.selected));
            rt::send(popUp, "selectItemAtIndex:"_sel, qint64(0));
        }
        rt::send(controller, "_updateUIWithAvailableDataSource:"_sel, true);
        EXPECT_EQ(libraryUpdatesOf(controller), 1); // the host's method ran, with the flag

        // The expectation follows what the class itself answers to: colouring depends on the
        // getter being there, not on the class name.
        const bool hasHeader = rt::respondsToSelector(controller, "headerTitle"_sel);
        const bool hasFilter = rt::respondsToSelector(controller, "soundPacksFilterPopUpButton"_sel);
        if (hasHeader && c.headerKey)
            expectNear(hk::srgbOf(rt::send<hk::Obj>(header, "textColor"_sel)), Color::srgb(0, 50 / 255.0, 0));
        else
            expectNear(hk::srgbOf(rt::send<hk::Obj>(header, "textColor"_sel)), kHostText);

        const hk::Obj tint = rt::send<hk::Obj>(popUp, "contentTintColor"_sel);
        // The arrow tint is the host kit's colour and not the theme's, so it needs neither a key
        // nor a selection: the second row has no keys and still expects it.
        if (hasFilter && c.hasArrowColour)
            expectNear(hk::srgbOf(tint), kHostMenuArrows);
        else
            EXPECT_FALSE(tint);

        const hk::Obj item = rt::send<hk::Obj>(popUp, "selectedItem"_sel);
        const hk::Obj attributed = rt::send<hk::Obj>(item, "attributedTitle"_sel);
        // The pointer is tested before the character it points to, so a null selection is not
        // dereferenced. An empty title then counts as nothing to colour.
        const bool titled = hasFilter && c.filterKey && c.selected && *c.selected;
        if (titled) {
            ASSERT_TRUE(attributed);
            EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(attributed, "string"_sel)), QString::fromLatin1(c.selected));
            rt::Range range;
            const hk::Obj fg = rt::send<hk::Obj>(attributed, "attribute:atIndex:effectiveRange:"_sel,
                                                 hk::str("NSColor"), qint64(0), &range);
            expectNear(hk::srgbOf(fg), Color::srgb(0, 0, 60 / 255.0));
            // The colour has to cover the whole title, 9 characters for "All Packs". Counting
            // bytes with qstrlen is right here because the titles are plain ASCII.
            EXPECT_EQ(range.length, qint64(qstrlen(c.selected)));
        } else {
            EXPECT_FALSE(attributed);
        }
    }
}

// --- Library colour header ---

TEST_F(BrowserColouringTest, controlsView_fillsTypeTwoWithTheHeaderColour)
{
    const Color theme = Color::srgb(70 / 255.0, 0, 70 / 255.0);
    struct Case
    {
        const char *cls;
        qint64 type;
        bool key;
        bool themed;
    };
    // Three things have to hold at once: the view has the type variable as an integer, its value
    // is 2, and the theme has the key. Each row that is not themed breaks one of them, and the
    // host's drawing is then expected.
    const Case cases[] = {
        {"CLgDocwControlsView", 2, true, false},   // no such variable: the host draws
        {"TypedControlsView", 1, true, false},     // another type
        {"TypedControlsView", 2, true, true},      // the theme's colour alone
        {"TypedControlsView", 2, false, false},    // no colour
        {"WideTypedControlsView", 2, true, true},  // a 64-bit integer
        {"RealTypedControlsView", 2, true, false}, // not an integer
        // Integers of every width and sign are integers too.
        {"UnsignedWideTypedControlsView", 2, true, true},
        {"UnsignedShortTypedControlsView", 2, true, true},
        {"ByteTypedControlsView", 2, true, true},
        {"ByteTypedControlsView", 1, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " type " + std::to_string(c.type) + (c.key ? " key" : ""));
        setTheme(
            c.key ? std::vector<std::pair<QString, hk::Obj>>{{QStringLiteral("LibraryColorHeaderBackground"),
                                                              sRGB(70, 0, 70)}}
                  : std::vector<std::pair<QString, hk::Obj>>{});
        // The frame is 40 by 20, so the pixel read at 10, 10 lies well inside it and away from the
        // edges.
        const hk::Obj view = makeView(c.cls, {{0, 0}, {40, 20}});
        // The type is set before the view is rendered, because it is read at drawing time to
        // choose between the fill and the host's drawing.
        setControlsViewType(view, c.type);
        const QImage image = renderView(view);
        const Color pixel = pixelColor(image, 10, 10);
        expectNear(pixel, c.themed ? theme : kHostControlsView);
        // The fill replaces the host's drawing and does not cover it: the count must be 0 when
        // themed and 1 otherwise. The pixel alone could not tell a fill painted over the host's
        // from one painted in its place.
        EXPECT_EQ(controlsViewDrawsOf(view), c.themed ? 0 : 1);
    }
}

} // namespace
