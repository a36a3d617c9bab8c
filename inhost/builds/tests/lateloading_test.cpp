// The 11.1 build's late loading on small host classes of the test's own: the subview search, the
// walk over open windows and its single alert, the mixer node reset, the legend and the entry.

#include "bundlefixture.h"
#include "hostkit/colors.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "lateloading.h"
#include "loaderclass.h"
#include "testsupport/logcapture.h"
#include "testsupport/testisolation.h"
#include "themeutility.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using hk::Obj;

// What the fake host saw.
struct Seen
{
    // Goes up by two for each window the refresh handles, once for closing the inspector and once
    // for opening it, so one window gives 2 and two windows give 4.
    int inspectorToggles = 0;
    int foregroundSets = 0;
    int legendSetups = 0;
    int legendLayouts = 0;
};
// Global because the host's methods are plain functions that cannot reach the test fixture. SetUp
// clears it, and a test that loops over several cases has to clear it again for each one.
Seen g_seen;

// Only the addresses of these keys matter: each names one slot of associated storage on an object,
// and the zero is not read. They must stay separate variables, since two slots sharing an address
// would overwrite each other.
const char kSplitKey = 0;
const char kNameKey = 0;
const char kChildrenKey = 0;
const char kNeedsDisplayKey = 0;
// Serves two links of one chain: on the mixer view it leads to the legend's controller, and on
// that controller it leads to the legend view. The two do not clash because storage is per object.
const char kLegendKey = 0;

// Window controller of the main window: an inspector that is shown, and the main split view.
bool inspectorIsVisible(rt::Id, rt::Sel)
{
    // Does not follow the toggles: the inspector still counts as shown after toggleInspectors,
    // which only counts its calls.
    return true;
}
void toggleInspectors(rt::Id, rt::Sel)
{
    ++g_seen.inspectorToggles;
}
rt::Id mainSplitView(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kSplitKey);
}

// A host whose file browser lookup fails (it raises, as an unanswered message does).
rt::Id brokenBrowser(rt::Id self, rt::Sel)
{
    rt::send(self, "noSuchMethodInThisHost"_sel);
    return nullptr;
}

// A mixer node: a name, children, a foreground colour and whether it must be drawn again.
rt::Id nodeName(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kNameKey);
}
rt::Id nodeChildren(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kChildrenKey);
}
rt::Id foregroundColor(rt::Id, rt::Sel)
{
    // Static so that the colour outlives the call: the caller gets a bare pointer, which must not
    // depend on a local holder.
    static const Obj colour = rt::send<Obj>(rt::lookUpClass("NSColor"), "redColor"_sel);
    return colour.get();
}
void setForegroundColor(rt::Id, rt::Sel, rt::Id)
{
    // Counts the call and drops the colour, so foregroundColor goes on answering the same red
    // whatever was set.
    ++g_seen.foregroundSets;
}
void nodeSetNeedsDisplay(rt::Id self, rt::Sel, bool needs)
{
    // The flag is stored as a boxed number, and its mere presence is what needsDisplay looks for.
    // A call with false would therefore count as a redraw request too.
    rt::setAssociatedObject(self, &kNeedsDisplayKey, hk::number(needs).get(), rt::AssociationPolicy::Retain);
}

// The mixer's legend: its controller adds one label each time it sets the legend up.
rt::Id legendViewController(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kLegendKey);
}
void setupLegendElements(rt::Id self, rt::Sel)
{
    ++g_seen.legendSetups;
    // Here self is the controller, so the key yields the legend view. The new label is added
    // without removing what is already there; clearing old subviews is left to the code under
    // test.
    const Obj legend(rt::associatedObject(self, &kLegendKey));
    const Obj label = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MATextField"), "alloc"_sel),
                                    "initWithFrame:"_sel, rt::Rect{{0, 0}, {60, 14}});
    const Obj text = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                                   "initWithString:"_sel, hk::str("Volume"));
    // The string carries no colour attribute, so a colour found on the label afterwards was put
    // there by the refresh.
    rt::send(label, "setAttributedStringValue:"_sel, text);
    rt::send(legend, "addSubview:"_sel, label);
}
void updateLayout(rt::Id, rt::Sel)
{
    ++g_seen.legendLayouts;
}

void registerFakeHost()
{
    // Classes belong to the whole process and a name can be registered only once, while SetUp runs
    // for every test.
    static rt::OnceToken token;
    rt::once(token, [] {
        hk::ensureRegistered();
        rt::ClassBuilder("MAKitWindow", "NSWindow").registerClass();
        static const rt::MethodDefinition controllerMethods[] = {
            rt::def<&inspectorIsVisible>("inspectorIsVisible"),
            rt::def<&toggleInspectors>("toggleInspectors"), rt::def<&mainSplitView>("mainSplitView")};
        rt::ClassBuilder("MainWindowController", "NSWindowController")
            .methods(controllerMethods)
            .registerClass();
        // Has to follow MainWindowController, its superclass. It inherits the inspector and split
        // view methods, so the browser lookup is the one thing that differs from a working window.
        rt::ClassBuilder("BrokenBrowserWindowController", "MainWindowController")
            .method(rt::def<&brokenBrowser>("browserUnilibView"))
            .registerClass();
        // Plain views that differ in nothing but their class name, which is what the subview
        // search compares.
        for (const char *name : {"Found", "Other", "CLgArrangeView", "MixerLegendView"})
            rt::ClassBuilder(name, "NSView").registerClass();
        static const rt::MethodDefinition mixerMethods[] = {
            rt::def<&legendViewController>("legendViewController")};
        rt::ClassBuilder("CLgRupertView", "NSView").methods(mixerMethods).registerClass();
        rt::ClassBuilder("MATextField", "NSTextField").registerClass();
        static const rt::MethodDefinition legendMethods[] = {
            rt::def<&setupLegendElements>("setupLegendElements"), rt::def<&updateLayout>("updateLayout")};
        rt::ClassBuilder("MixerLegendViewController", "NSObject").methods(legendMethods).registerClass();
        static const rt::MethodDefinition nodeMethods[] = {
            rt::def<&nodeName>("name"), rt::def<&nodeChildren>("childrenArray"),
            rt::def<&foregroundColor>("foregroundColor"), rt::def<&setForegroundColor>("setForegroundColor:"),
            rt::def<&nodeSetNeedsDisplay>("setNeedsDisplay:")};
        // Both node classes get the same table, so a colour set on a strip would raise the same
        // counter as one set on a button.
        rt::ClassBuilder("MASymbolButtonNode", "NSObject").methods(nodeMethods).registerClass();
        rt::ClassBuilder("MAStripNode", "NSObject").methods(nodeMethods).registerClass();
        bundle::registerLoaderClass(std::span<const bundle::CategoryRow>());
        helperbuilds::registerLateLoading(std::span<const bundle::CategoryRow>());
    });
}

// Subviews are added in the order given, and the depth-first search test relies on that order.
Obj view(const char *className, const std::vector<Obj> &subviews = {})
{
    const Obj v = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass(className), "alloc"_sel), "initWithFrame:"_sel,
                                rt::Rect{{0, 0}, {100, 100}});
    for (const Obj &subview : subviews)
        rt::send(v, "addSubview:"_sel, subview);
    return v;
}

Obj node(const char *className, const char *name, const std::vector<Obj> &children = {})
{
    const Obj n = rt::createInstance(rt::lookUpClass(className));
    rt::setAssociatedObject(n.get(), &kNameKey, hk::str(name).get(), rt::AssociationPolicy::Retain);
    // A leaf gets an empty array rather than nil, so childrenArray answers an array for every node
    // built here.
    rt::setAssociatedObject(n.get(), &kChildrenKey, hk::array(children).get(), rt::AssociationPolicy::Retain);
    return n;
}

bool needsDisplay(const Obj &n)
{
    return rt::associatedObject(n.get(), &kNeedsDisplayKey) != nullptr;
}

// Writes a colour the way the settings file holds it, with channels from 0 to 255 and the last
// figure fixed at 100: kLabel becomes "sRGBColor:{30, 160, 90, 100}".
QString colourText(const QColor &c)
{
    return QStringLiteral("sRGBColor:{%1, %2, %3, 100}").arg(c.red()).arg(c.green()).arg(c.blue());
}

class LateLoadingTest : public ::testing::Test
{
protected:
    // The order matters: the classes must exist before LoaderClass is looked up, and the theme and
    // settings are in place before the loader is created.
    void SetUp() override
    {
        registerFakeHost();
        g_seen = {};
        writeSelectedTheme(QStringLiteral("Midnight"));
        useTrackColours(true);
        m_loader = rt::send<Obj>(rt::lookUpClass("LoaderClass"), "new"_sel);
        // Takes the place of a real alert, counting it and answering at once with the first
        // button, so that no test waits for a user. It captures the fixture, which is why TearDown
        // takes it out again.
        hk::setAlertPresenter([this](hk::AlertSession &session) {
            ++m_alerts;
            session.pressButton(0);
        });
    }
    void TearDown() override
    {
        for (const Obj &window : m_windows)
            rt::send(window, "close"_sel);
        m_windows.clear();
        // Work still queued runs while the presenter is in place; removing the presenter first
        // would leave a late alert without it.
        hk::testing::drainMainQueue();
        hk::setAlertPresenter({});
    }

    static void useTrackColours(bool use)
    {
        // The label colour is written along with the flag on each call, so a test that changes the
        // flag still has a theme colour for the legend.
        writePluginHelper({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(use)},
                           {QStringLiteral("componentsLabelColor"), hk::str(colourText(kLabel))}});
        // Settings may already have been read by an earlier test or case, so the utility is told
        // to read them again.
        ThemeUtility::reloadOnNextUseForTesting();
    }

    // A host main window whose controller hands out this main split view.
    Obj openMainWindow(const Obj &split, const char *controllerClass = "MainWindowController")
    {
        const Obj window = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MAKitWindow"), "alloc"_sel),
                                         "initWithContentRect:styleMask:backing:defer:"_sel,
                                         rt::Rect{{0, 0}, {400, 300}}, 1, 2, false);
        // The same view is the window's content and, through kSplitKey, the controller's
        // mainSplitView, so a search from either starts at the same tree.
        rt::send(window, "setContentView:"_sel, split);
        const Obj controller = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass(controllerClass), "alloc"_sel),
                                             "initWithWindow:"_sel, window);
        rt::setAssociatedObject(controller.get(), &kSplitKey, split.get(), rt::AssociationPolicy::Retain);
        // The refresh walks open windows, so the window has to be on screen before it runs.
        rt::send(window, "orderFront:"_sel, rt::Value());
        m_windows.push_back(window);
        // A window does not own its controller; without this reference the controller could be
        // gone by the time the refresh asks the window for it.
        m_controllers.push_back(controller);
        return window;
    }

    Obj find(const char *name, const Obj &in)
    {
        return rt::send<Obj>(m_loader, "findSubviewOfClass:inView:"_sel, hk::str(name), in);
    }

    void refresh()
    {
        rt::send(m_loader, "refreshWindows"_sel);
        // Steps that the refresh puts on the main queue must have run before a test reads the
        // counters.
        hk::testing::drainMainQueue();
    }

    // Three clearly different channels, so that a swapped pair would show in the comparison, and
    // far from the red that nodes answer.
    static inline const QColor kLabel{30, 160, 90};
    Obj m_loader;
    std::vector<Obj> m_windows;
    std::vector<Obj> m_controllers;
    int m_alerts = 0;
};

TEST_F(LateLoadingTest, findSubview_answersFirstMatchDepthFirst_whenNameOccursTwice)
{
    // The deeper "Found" under the first child comes before the shallower one, the second child.
    const Obj deep = view("Found");
    const Obj shallow = view("Found");
    // The first match lies three levels below the root and the second only one, so a breadth-first
    // search would answer the second. Both have the same class, which is why the test compares
    // pointers.
    const Obj root = view("Other", {view("Other", {view("Other", {deep})}), shallow});
    EXPECT_EQ(find("Found", root).get(), deep.get());
}

TEST_F(LateLoadingTest, findSubview_answersNil_forTheViewItselfAndMissingNames)
{
    // The root bears the wanted name itself, which shows that the search starts with the subviews
    // and not with the view it is given.
    const Obj root = view("Found", {view("Other")});
    EXPECT_FALSE(find("Found", root));
    EXPECT_FALSE(find("Missing", root));
    EXPECT_FALSE(find("Found", Obj()));
    // The name is compared exactly: a subclass's instance does not answer for its superclass.
    EXPECT_FALSE(find("NSView", root));
}

TEST_F(LateLoadingTest, refreshWindows_doesNothing_withoutOpenWindows)
{
    refresh();
    EXPECT_EQ(g_seen.inspectorToggles, 0);
    EXPECT_EQ(m_alerts, 0);
}

TEST_F(LateLoadingTest, refreshWindows_alertsOnce_whenTwoArrangeAreasHideColourBars)
{
    struct Case
    {
        bool trackColours;
        int alerts;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.trackColours);
        useTrackColours(c.trackColours);
        m_alerts = 0;
        // The counter would otherwise carry over: with two windows per case the second pass would
        // read 8 instead of 4.
        g_seen = {};
        // The fake host has no track header configuration, so its colour bars count as hidden.
        openMainWindow(view("Other", {view("CLgArrangeView")}));
        openMainWindow(view("Other", {view("CLgArrangeView")}));
        refresh();
        EXPECT_EQ(m_alerts, c.alerts);
        // Each window's inspector closes and opens again.
        EXPECT_EQ(g_seen.inspectorToggles, 4);
        TearDown();
    }
}

TEST_F(LateLoadingTest, refreshWindows_runsInspectorStep_withoutMixer)
{
    // No CLgRupertView in the tree means there is no legend to set up, yet the inspector still
    // closes and opens, hence 2 toggles and 0 setups.
    openMainWindow(view("Other"));
    refresh();
    EXPECT_EQ(g_seen.inspectorToggles, 2);
    EXPECT_EQ(g_seen.legendSetups, 0);
}

TEST_F(LateLoadingTest, refreshWindows_goesOnWithNextStepsAndWindows_whenAStepFails)
{
    openMainWindow(view("Other", {view("CLgArrangeView")}), "BrokenBrowserWindowController");
    openMainWindow(view("Other"));
    // Started just before the refresh, so that the first message captured comes from a step of the
    // refresh and not from opening the windows.
    testsupport::LogCapture capture;
    refresh();
    // Both inspectors were toggled, and the failing window's arrange area was still looked at.
    EXPECT_EQ(g_seen.inspectorToggles, 4);
    // The only arrange area is in the window whose browser lookup raises, and SetUp has asked for
    // track colours, so this one alert can come only from a step that ran in that window.
    EXPECT_EQ(m_alerts, 1);
    // The failed step is in the bundle's log with what the host raised.
    const auto logged = capture.messages("tintora.bundle");
    // Must stop the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_TRUE(logged.front().text.startsWith(
        QStringLiteral("a late-loading step caught NSInvalidArgumentException")))
        << logged.front().text.toStdString();
    EXPECT_TRUE(logged.front().text.contains(QStringLiteral("noSuchMethodInThisHost")))
        << logged.front().text.toStdString();
}

TEST_F(LateLoadingTest, refreshWindows_setsLegendUpAgainInThemeLabelColour)
{
    // The inner view stands for the legend's old content. Were it left in place, the count of
    // subviews below would be 2 and not 1.
    const Obj legend = view("MixerLegendView", {view("Other")});
    const Obj mixer = view("CLgRupertView", {legend});
    const Obj controller = rt::createInstance(rt::lookUpClass("MixerLegendViewController"));
    rt::setAssociatedObject(controller.get(), &kLegendKey, legend.get(), rt::AssociationPolicy::Retain);
    // Completes the chain the refresh follows: mixer to controller to legend. The controller must
    // lead to the same legend view that sits in the mixer, since the label is looked for there.
    rt::setAssociatedObject(mixer.get(), &kLegendKey, controller.get(), rt::AssociationPolicy::Retain);
    openMainWindow(view("Other", {mixer}));
    refresh();
    EXPECT_EQ(g_seen.legendSetups, 1);
    EXPECT_EQ(g_seen.legendLayouts, 1);
    // The old subviews are gone; the one label the controller added carries the theme's colour.
    const std::vector<Obj> labels = hk::items(rt::send<Obj>(legend, "subviews"_sel));
    ASSERT_EQ(labels.size(), 1u);
    const Obj text = rt::send<Obj>(labels[0], "attributedStringValue"_sel);
    EXPECT_EQ(hk::qstr(rt::send<Obj>(text, "string"_sel)), QStringLiteral("Volume"));
    // "NSColor" is the string behind the foreground colour attribute's name. The null last
    // argument says that the range is not wanted.
    const Obj colour =
        rt::send<Obj>(text, "attribute:atIndex:effectiveRange:"_sel, hk::str("NSColor"), 0, rt::Value());
    ASSERT_TRUE(colour);
    // Components run from 0 to 1, so 30 becomes about 0.118. The tolerance of 0.02 is roughly 5
    // steps of 255, enough for rounding in colour conversion but far less than the gaps between
    // the channels.
    EXPECT_NEAR(rt::send<double>(colour, "redComponent"_sel), kLabel.redF(), 0.02);
    EXPECT_NEAR(rt::send<double>(colour, "greenComponent"_sel), kLabel.greenF(), 0.02);
    EXPECT_NEAR(rt::send<double>(colour, "blueComponent"_sel), kLabel.blueF(), 0.02);
}

TEST_F(LateLoadingTest, resetMixerNode_keepsTrackStateButtonColours_butRedrawsThem)
{
    struct Case
    {
        const char *name;
        int foregroundSets;
    };
    // "bounce" is the counter-example: a button of the same class whose name is not a track state
    // has its colour set once, which shows that the zeros come from the names.
    for (const Case c :
         {Case{"mute", 0}, Case{"solo", 0}, Case{"monitoring", 0}, Case{"record", 0}, Case{"bounce", 1}}) {
        SCOPED_TRACE(c.name);
        g_seen = {};
        // Below a strip, so the children are walked too.
        const Obj button = node("MASymbolButtonNode", c.name);
        // The reset starts at the strip, so the button is reached only through childrenArray. The
        // strip would count colour sets too, so 0 also means that the strip's own colour was left
        // alone.
        rt::send(m_loader, "resetMixerNode:"_sel, node("MAStripNode", "strip", {button}));
        EXPECT_EQ(g_seen.foregroundSets, c.foregroundSets);
        // The button is new in each case and starts without the flag, so the flag can only come
        // from this reset.
        EXPECT_TRUE(needsDisplay(button));
    }
}

// In a process of its own: the entry works once per process.
TEST_F(LateLoadingTest, entry_refreshesOpenWindows_afterInstalling)
{
    testsupport::runInFreshProcess([&] {
        openMainWindow(view("Other"));
        rt::send(m_loader, "initialize"_sel);
        // The refresh that follows the entry may sit on the main queue, so the queue is emptied
        // before the count is read: one window, closed and opened, gives 2.
        hk::testing::drainMainQueue();
        EXPECT_EQ(g_seen.inspectorToggles, 2);
        // Once per process: a second entry refreshes nothing.
        rt::send(m_loader, "initialize"_sel);
        EXPECT_EQ(g_seen.inspectorToggles, 2);
    });
}

} // namespace
