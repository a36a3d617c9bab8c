// The main window of hosts from 11.1: the action bar over the main split view, which holds the
// inspector, the arrange area, the library, the loop browser, the note pad, the mixer with its
// legend and the file browser. Its window controller hands these areas out by the names the host
// gives them. The areas are the stand-in's own views, the same ones its separate windows show.

#include "mainwindow.h"

#include "arrangewindow.h"
#include "browserclasses.h"
#include "mixerwindow.h"
#include "notesarea.h"

#include <algorithm>
#include <vector>

namespace standin {

namespace {

// Where the areas lie in the window's content, in points (y up).
constexpr double kActionBarHeight = 50;
constexpr double kInspectorWidth = 80;
constexpr double kArrangeWidth = 1000;
constexpr double kArrangeHeight = 560;
constexpr double kSideWidth = kBrowserWindowWidth;
constexpr double kNotesHeight = 220;
constexpr double kMixerHeight = 520;
constexpr double kMaxWidth = 8192;
// The right column over the arrange row: library, loop browser, note pad, top to bottom.
constexpr double kUpperRowHeight = 2 * kBrowserWindowHeight + kNotesHeight;
constexpr double kSplitHeight = kMixerHeight + kUpperRowHeight;

// The controller's areas and what it rebuilds the inspector from.
const char kSplitKey = 0;
const char kAreaKey = 0;
const char kBrowserKey = 0;
const char kActionBarKey = 0;
const char kInspectorKey = 0;
const char kSongDocumentKey = 0;
const char kFensterKey = 0;
const char kDonorsKey = 0;
// CLgRupertView's parts, MALoopBrowserView's delegate and its controller's jam pack menu.
const char kContentSectionKey = 0;
const char kLegendControllerKey = 0;
const char kDelegateKey = 0;
const char kJamPackKey = 0;

Obj makeView(const char *className, const rt::Rect &frame)
{
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass(className), "alloc"_sel), "initWithFrame:"_sel, frame);
}

void keep(rt::Id object, const void *key, rt::Id value)
{
    rt::setAssociatedObject(object, key, value, rt::AssociationPolicy::Retain);
}

rt::Id kept(rt::Id object, const void *key)
{
    return rt::associatedObject(object, key).get();
}

void add(rt::Id parent, rt::Id child)
{
    rt::send(parent, "addSubview:"_sel, child);
}

// The content of one of the stand-in's own windows, taken out of it and placed at that origin. The
// window is closed but kept by the controller: a view controller it holds stays with its views.
Obj takeContent(const Obj &window, const rt::Point &origin, std::vector<Obj> &donors)
{
    if (!window)
        return {};
    donors.push_back(window);
    const Obj content = rt::send<Obj>(window, "contentView"_sel);
    rt::send(content, "removeFromSuperview"_sel);
    rt::send(window, "close"_sel);
    const rt::Rect frame = rt::send<rt::Rect>(content, "frame"_sel);
    rt::send(content, "setFrame:"_sel, rt::Rect{origin, frame.size});
    return content;
}

Obj wrap(const char *className, const Obj &content)
{
    const Obj view = makeView(className, rt::send<rt::Rect>(content, "frame"_sel));
    const rt::Rect frame = rt::send<rt::Rect>(content, "frame"_sel);
    rt::send(content, "setFrame:"_sel, rt::Rect{{0, 0}, frame.size});
    add(view, content);
    return view;
}

// The inspector: the selected channel's strip, as the first strip of the mixer.
Obj makeInspector(rt::Id songDocument, rt::Id fenster)
{
    const Obj inspector =
        makeView("CLgInspectorAreaView", {{0, kMixerHeight}, {kInspectorWidth, kArrangeHeight}});
    const MixerViews strip = makeMixerViews(songDocument, fenster, 1);
    const rt::Rect frame = rt::send<rt::Rect>(strip.strips, "frame"_sel);
    rt::send(strip.strips, "setFrame:"_sel, rt::Rect{{4, kArrangeHeight - kMixerHeight}, frame.size});
    add(inspector, strip.strips);
    return inspector;
}

// The mixer with its legend, and the controller that sets the legend up.
Obj makeMixer(rt::Id songDocument, rt::Id fenster)
{
    const MixerViews views = makeMixerViews(songDocument, fenster);
    const Obj mixer = makeView("CLgRupertView", {{0, 0}, {views.width, kMixerHeight}});
    add(mixer, views.legend);
    add(mixer, views.strips);
    keep(mixer, &kContentSectionKey, views.strips);
    if (rt::Class *controllerClass = rt::lookUpClass("MixerLegendViewController")) {
        const Obj controller = rt::send<Obj>(rt::send<Obj>(controllerClass, "alloc"_sel),
                                             "initWithNibName:bundle:"_sel, rt::Value(), rt::Value());
        rt::send(controller, "setView:"_sel, views.legend.get());
        keep(mixer, &kLegendControllerKey, controller);
    }
    return mixer;
}

// The loop browser's views under MALoopBrowserView, whose delegate answers the jam pack menu.
Obj makeLoopBrowser(const Obj &content)
{
    const Obj browser = wrap("MALoopBrowserView", content);
    add(content, makeView("MALoopBrowserFilterSegmentedControl", {{200, 60}, {190, 30}}));
    const Obj delegate = newObject("MALoopBrowserViewController");
    for (const Obj &sub : hk::items(rt::send<Obj>(content, "subviews"_sel)))
        if (rt::className(sub) == std::string_view("MAPopUpButton"))
            keep(delegate, &kJamPackKey, sub);
    keep(browser, &kDelegateKey, delegate);
    return browser;
}

// The action bar: one item view per button, each button the first subview of its item.
Obj makeActionBar(const Obj &content, double width)
{
    const Obj bar = makeView("CLgActionBarView", {{0, kSplitHeight}, {width, kActionBarHeight}});
    for (const Obj &button : hk::items(rt::send<Obj>(content, "subviews"_sel))) {
        const rt::Rect frame = rt::send<rt::Rect>(button, "frame"_sel);
        const Obj item = makeView("CLgActionBarItemView", {{frame.origin.x, 5}, frame.size});
        rt::send(button, "removeFromSuperview"_sel);
        rt::send(button, "setFrame:"_sel, rt::Rect{{0, 0}, frame.size});
        add(item, button);
        add(bar, item);
    }
    return bar;
}

// CLgDocwWindowController

bool inspectorIsVisible(rt::Id self, rt::Sel)
{
    const rt::Id inspector = kept(self, &kInspectorKey);
    return inspector && rt::send<Obj>(inspector, "superview"_sel);
}

// Closing the inspector drops its views; opening it builds them anew.
void toggleInspectors(rt::Id self, rt::Sel)
{
    if (rt::send<bool>(self, "inspectorIsVisible"_sel)) {
        rt::send(kept(self, &kInspectorKey), "removeFromSuperview"_sel);
        keep(self, &kInspectorKey, nullptr);
        return;
    }
    const Obj inspector = makeInspector(kept(self, &kSongDocumentKey), kept(self, &kFensterKey));
    add(kept(self, &kAreaKey), inspector);
    keep(self, &kInspectorKey, inspector);
}

rt::Id mainSplitView(rt::Id self, rt::Sel)
{
    return kept(self, &kSplitKey);
}
rt::Id browserUnilibView(rt::Id self, rt::Sel)
{
    return kept(self, &kBrowserKey);
}
rt::Id actionBarView(rt::Id self, rt::Sel)
{
    return kept(self, &kActionBarKey);
}

// CLgRupertView, MALoopBrowserView and its controller, CLgActionBarView

rt::Id rupertContentSectionView(rt::Id self, rt::Sel)
{
    return kept(self, &kContentSectionKey);
}
rt::Id rupertLegendViewController(rt::Id self, rt::Sel)
{
    return kept(self, &kLegendControllerKey);
}
rt::Id loopBrowserDelegate(rt::Id self, rt::Sel)
{
    return kept(self, &kDelegateKey);
}
rt::Id jamPackControl(rt::Id self, rt::Sel)
{
    return kept(self, &kJamPackKey);
}
void updateActionBar(rt::Id self, rt::Sel)
{
    rt::send(self, "setNeedsDisplay:"_sel, true);
}

} // namespace

MainWindow makeMainWindow(rt::Id songDocument, rt::Id fenster)
{
    std::vector<Obj> donors;
    const Obj mixer = makeMixer(songDocument, fenster);
    // As wide as the mixer window at most; a wider mixer is cut at the window's edge.
    rt::Rect mixerFrame = rt::send<rt::Rect>(mixer, "frame"_sel);
    mixerFrame.size.width = std::min(mixerFrame.size.width, kMaxWidth - kSideWidth);
    rt::send(mixer, "setFrame:"_sel, mixerFrame);
    const double width = std::max(kInspectorWidth + kArrangeWidth, mixerFrame.size.width) + kSideWidth;
    const double height = kSplitHeight + kActionBarHeight;

    MainWindow main;
    main.window =
        rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MAKitWindow"), "alloc"_sel),
                      "initWithContentRect:styleMask:backing:defer:"_sel, rt::Rect{{20, 20}, {width, height}},
                      std::int64_t(15), std::int64_t(2), false);
    rt::send(main.window, "setTitle:"_sel, rt::send<Obj>(songDocument, "displayName"_sel).get());
    const Obj content = makeView("CLgDocwContentView", {{0, 0}, {width, height}});
    const Obj split = makeView("MASplitView", {{0, 0}, {width, kSplitHeight}});
    // The split view is flipped; one area filling it lays the rest out with y up.
    const Obj area = makeView("MAView", {{0, 0}, {width, kSplitHeight}});
    add(split, area);
    add(content, split);

    const double side = width - kSideWidth;
    const Obj inspector = makeInspector(songDocument, fenster);
    add(area, inspector);
    add(area, makeArrangeView(songDocument, fenster, {kInspectorWidth, kMixerHeight}));
    add(area, mixer);
    const double top = kSplitHeight;
    if (const Obj library = takeContent(makeBrowserWindow(QStringLiteral("library")),
                                        {side, top - kBrowserWindowHeight}, donors))
        add(area, wrap("CLgLibBrowserView", library));
    if (const Obj loops = takeContent(makeBrowserWindow(QStringLiteral("loopBrowser")),
                                      {side, top - 2 * kBrowserWindowHeight}, donors))
        add(area, makeLoopBrowser(loops));
    if (const Obj notes = takeContent(makeNotesWindow(songDocument), {side, kMixerHeight}, donors))
        add(area, notes);
    const Obj browser = takeContent(makeBrowserWindow(QStringLiteral("fileBrowser")),
                                    {side, kMixerHeight - kBrowserWindowHeight}, donors);
    if (browser)
        add(area, browser);
    const Obj actionBar =
        makeActionBar(takeContent(makeBrowserWindow(QStringLiteral("actionBar")), {}, donors), width);
    add(content, actionBar);
    rt::send(main.window, "setContentView:"_sel, content.get());

    main.controller = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("CLgDocwWindowController"), "alloc"_sel),
                                    "initWithWindow:"_sel, main.window.get());
    keep(main.controller, &kSplitKey, split);
    keep(main.controller, &kAreaKey, area);
    keep(main.controller, &kBrowserKey, browser);
    keep(main.controller, &kActionBarKey, actionBar);
    keep(main.controller, &kInspectorKey, inspector);
    keep(main.controller, &kSongDocumentKey, songDocument);
    keep(main.controller, &kFensterKey, fenster);
    keep(main.controller, &kDonorsKey, hk::array(donors));
    return main;
}

STANDIN_METHODS(mainWindowControllerMethods, rt::def<&inspectorIsVisible>("inspectorIsVisible"),
                rt::def<&toggleInspectors>("toggleInspectors"), rt::def<&mainSplitView>("mainSplitView"),
                rt::def<&browserUnilibView>("browserUnilibView"), rt::def<&actionBarView>("actionBarView"))
STANDIN_METHODS(rupertViewMethods, rt::def<&rupertContentSectionView>("contentSectionView"),
                rt::def<&rupertLegendViewController>("legendViewController"))
STANDIN_METHODS(loopBrowserViewMethods, rt::def<&loopBrowserDelegate>("delegate"))
STANDIN_METHODS(loopBrowserControllerMethods, rt::def<&jamPackControl>("jamPackControl"))
STANDIN_METHODS(actionBarViewMethods, rt::def<&updateActionBar>("updateActionBar"))

} // namespace standin
