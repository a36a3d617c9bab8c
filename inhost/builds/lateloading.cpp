/*
 * Installs the theme's replacements in a host whose windows are already open, then makes those
 * windows show them. The entry runs once: it registers and installs the table's rows if a custom
 * theme is chosen, then sends refreshWindows, whose walk goes from window to controller to main
 * split view and down to views and mixer nodes. Views are found by class name, and the recursive
 * work goes back through LoaderClass's own selectors. Much of the refresh reads a value and sets
 * it again, which has an effect only once the replacements are in place, so installing must come
 * first.
 */
#include "lateloading.h"

#include "bundlelogging.h"
#include "gridsettingsreader.h"
#include "hostkit/objects.h"
#include "loaderclass.h"
#include "themeutility.h"
#include "trackcolorwarning.h"
#include "utility.h"

#include <QString>

namespace helperbuilds {

namespace {

using rt::operator""_sel;
using hk::Obj;

// The table whose rows this build's entry installs.
std::span<const bundle::CategoryRow> g_table;

// The theme's colour for a key. Callers take an empty result to mean that the theme has no such
// colour, and then leave the host's own in place.
Obj color(const char *key)
{
    return ThemeUtility::shared().colorForKey(QLatin1String(key));
}

// Layers take a CGColor, not an NSColor; an empty colour stays empty and is sent nothing.
Obj cgColor(const Obj &c)
{
    return c ? rt::send<Obj>(c, "CGColor"_sel) : Obj();
}

// One step of the walk: a host object lacking a method it was expected to answer ends that step
// only; the walk goes on with the next step and the next window.
template<class F> void step(F &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        // What the step did before it threw stays done, including values it wrote through captured
        // references.
        bundle::logCaught("a late-loading step", e);
    }
}

// Compares the exact runtime class name, so an instance of a subclass does not match; null matches
// nothing.
bool classNamed(rt::Id object, const char *name)
{
    return object && rt::className(object) == std::string_view(name);
}

// Without a view or a colour nothing is sent, so a key missing from the theme keeps the background
// the layer has.
void setLayerBackground(rt::Id view, const Obj &c)
{
    if (view && c)
        rt::send(rt::send<Obj>(view, "layer"_sel), "setBackgroundColor:"_sel, cgColor(c));
}

// The result is a vector of its own, so a caller may remove or add subviews while it loops over
// it.
std::vector<Obj> subviewsOf(rt::Id view)
{
    return hk::items(rt::send<Obj>(view, "subviews"_sel));
}

// Marks a view dirty and draws it at once: the refresh runs while the user already sees the window.
void displayNow(rt::Id view)
{
    // The mark comes first so that the whole view counts as dirty when display draws it, without
    // waiting for the next drawing pass.
    rt::send(view, "setNeedsDisplay:"_sel, true);
    rt::send(view, "display"_sel);
}

// Host objects are tested before each send: a method the running host lacks skips that send.
template<class... A> void sendIfAnswered(rt::Id object, rt::Sel selector, A &&...args)
{
    if (object && rt::respondsToSelector(object, selector))
        rt::send(object, selector, std::forward<A>(args)...);
}

Obj delegateOf(rt::Id view)
{
    return view && rt::respondsToSelector(view, "delegate"_sel) ? rt::send<Obj>(view, "delegate"_sel) : Obj();
}

void markNeedsDisplay(rt::Id node)
{
    sendIfAnswered(node, "setNeedsDisplay:"_sel, true);
}

// For nodes that must also build their contents anew, not just be drawn again; each of the two
// sends is tested separately.
void markNeedsDisplayAndUpdate(rt::Id node)
{
    markNeedsDisplay(node);
    sendIfAnswered(node, "setNeedsUpdateContents:"_sel, true);
}

// A catalogue colour asked for again by its names, so that the replaced route gives the theme's
// colour of that name; any other colour stays.
Obj resolvedAgain(const Obj &c)
{
    // Type 2 is AppKit's catalogue colour. The test must come before the name getters below, which
    // raise an exception for colours of other types.
    if (!c || rt::send<std::int64_t>(c, "type"_sel) != 2)
        return c;
    return rt::send<Obj>(rt::lookUpClass("NSColor"), "colorWithCatalogName:colorName:"_sel,
                         rt::send<Obj>(c, "catalogNameComponent"_sel),
                         rt::send<Obj>(c, "colorNameComponent"_sel));
}

// Recurses through the registered selector rather than by a direct C++ call, as the reset methods
// do too.
rt::Id findSubview(rt::Id self, const Obj &name, rt::Id view)
{
    return rt::send<Obj>(self, "findSubviewOfClass:inView:"_sel, name, view).get();
}

// The same search for a name given as a C string; empty when the view is null or nothing below it
// matches.
Obj find(rt::Id self, const char *name, rt::Id view)
{
    return rt::send<Obj>(self, "findSubviewOfClass:inView:"_sel, hk::str(name), view);
}

// --- LoaderClass methods ---

Obj findSubviewOfClass(rt::Id self, rt::Sel, rt::Id name, rt::Id view)
{
    if (!view)
        return {};
    const std::string wanted = hk::qstr(name).toStdString();
    // Depth first, and the starting view itself is not tested. With subviews A and X, where A
    // holds another X, the X inside A is returned, because A's whole subtree is searched before
    // A's sibling is looked at.
    for (const Obj &subview : subviewsOf(view)) {
        if (rt::className(subview) == wanted)
            return subview;
        if (rt::Id found = findSubview(self, Obj(name), subview))
            return Obj(found);
    }
    return {};
}

// Walks a view tree and treats three AppKit classes by exact name. Other views are left as they
// are, but their subviews are still visited.
void resetLibViewColors(rt::Id self, rt::Sel, rt::Id view)
{
    if (!view)
        return;
    if (classNamed(view, "NSBox")) {
        rt::send(view, "setFillColor:"_sel, resolvedAgain(rt::send<Obj>(view, "fillColor"_sel)));
    } else if (classNamed(view, "NSTextField")) {
        Obj text = rt::send<Obj>(view, "textColor"_sel);
        bool isHeaderTitle = false;
        // A text field may be the title of a library header, which has a theme colour of its own.
        // Without that colour in the theme the search is skipped and the field is treated like any
        // other.
        if (const Obj header = color("LibraryHeaderTextColor")) {
            rt::Class *controllerClass = rt::lookUpClass("NSViewController");
            Obj responder(view);
            // Climbs the responder chain to the nearest view controller, or to null at the chain's
            // end. Controllers further up are not asked, so the title must belong to the nearest
            // one.
            while (responder && !rt::isKindOfClass(responder, controllerClass))
                responder = rt::send<Obj>(responder, "nextResponder"_sel);
            if (responder && rt::respondsToSelector(responder, "headerTitle"_sel) &&
                rt::send<Obj>(responder, "headerTitle"_sel).get() == view) {
                text = header;
                isHeaderTitle = true;
            }
        }
        // The header colour came straight from the theme, so only the field's own colour has to be
        // resolved again.
        if (!isHeaderTitle)
            text = resolvedAgain(text);
        rt::send(view, "setTextColor:"_sel, text);
    } else if (classNamed(view, "NSPopUpButton")) {
        if (rt::Class *kitColor = rt::lookUpClass("MAKitColor")) {
            if (const Obj arrows = rt::send<Obj>(kitColor, "colorWithPath:"_sel, hk::str("Dark.menuArrows")))
                rt::send(view, "setContentTintColor:"_sel, arrows);
        }
        if (const Obj themed = color("LibrarySoundPacksFilterPopUpTextColor")) {
            const Obj item = rt::send<Obj>(view, "selectedItem"_sel);
            const Obj title = rt::send<Obj>(item, "title"_sel);
            // An empty title is left alone; otherwise the selected item gets an attributed title
            // with the same text in the theme's colour.
            if (title && rt::send<std::int64_t>(title, "length"_sel) > 0) {
                const Obj attributes = hk::dictionary({{hk::str("NSColor"), themed}});
                const Obj attributed =
                    rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                                  "initWithString:attributes:"_sel, title, attributes);
                rt::send(item, "setAttributedTitle:"_sel, attributed);
            }
        }
    }
    // Runs for matched views as well, so a field inside a box is reached.
    for (const Obj &subview : subviewsOf(view))
        rt::send(self, "resetLibViewColors:"_sel, subview);
}

// Refreshes one node in the way its class needs and then its children. Class names are compared
// exactly; an unknown class is passed over, but its children are not.
void resetMixerNode(rt::Id self, rt::Sel, rt::Id node)
{
    if (!node)
        return;
    const std::string_view name = rt::className(node);
    if (name == "MAScaleNode" || name == "MAKnobNode" || name == "MAStereoPannerNode" ||
        name == "_MACapNode") {
        // These nodes keep cached drawing, so the cache is dropped before the node is marked;
        // marked alone, it could show the old picture again.
        if (rt::respondsToSelector(node, "invalidateCache"_sel)) {
            rt::send(node, "invalidateCache"_sel);
            markNeedsDisplayAndUpdate(node);
        }
    } else if (name == "MAFaderNode") {
        if (rt::respondsToSelector(node, "customUpdateFaderKnob"_sel))
            rt::send(node, "customUpdateFaderKnob"_sel);
    } else if (name == "MALevelNode") {
        if (rt::respondsToSelector(node, "setUpdateBackgroundTexture:"_sel)) {
            // The flag is set before the redraw is asked for, so the next drawing finds it.
            rt::send(node, "setUpdateBackgroundTexture:"_sel, true);
            markNeedsDisplay(node);
        }
    } else if (name == "MASymbolButtonNode") {
        // The track state buttons keep the colour the host gave them; they are only redrawn.
        const QString nodeName = hk::qstr(rt::send<Obj>(node, "name"_sel));
        const bool trackState = nodeName == QLatin1String("mute") || nodeName == QLatin1String("solo") ||
                                nodeName == QLatin1String("monitoring") ||
                                nodeName == QLatin1String("record");
        // Setting the colour just read looks idle, but it runs the getter and the setter again,
        // now with any replacement installed on them.
        if (!trackState && rt::respondsToSelector(node, "setForegroundColor:"_sel))
            rt::send(node, "setForegroundColor:"_sel, rt::send<Obj>(node, "foregroundColor"_sel));
        markNeedsDisplayAndUpdate(node);
    } else if (name == "MAButtonNode") {
        if (rt::respondsToSelector(node, "invalidateCache"_sel)) {
            // The asset path is set again first, then the cache is dropped, and the redraw comes
            // last, so that drawing starts from the path and not from the cached picture.
            rt::send(node, "setAssetSetPath:"_sel, rt::send<Obj>(node, "assetSetPath"_sel));
            rt::send(node, "invalidateCache"_sel);
            markNeedsDisplayAndUpdate(node);
        }
    }
    // A node that does not answer childrenArray is a leaf and ends this branch of the recursion.
    if (!rt::respondsToSelector(node, "childrenArray"_sel))
        return;
    for (const Obj &child : hk::items(rt::send<Obj>(node, "childrenArray"_sel)))
        rt::send(self, "resetMixerNode:"_sel, child);
}

// Chooses the refresh by exact class name: some views need prepared drawing made again, others
// only a redraw. The recursion below goes on under matched views too.
void resetLiveLoopsView(rt::Id self, rt::Sel, rt::Id view)
{
    if (!view)
        return;
    const std::string_view name = rt::className(view);
    if (name == "LiveLoopsRulerView") {
        rt::send(view, "setNeedsDisplay:"_sel, true);
    } else if (name == "LiveLoopsRowTriggerHeaderView") {
        // Glyphs are prepared ahead of drawing, so they are made again before the view is marked
        // dirty.
        if (rt::respondsToSelector(view, "prerenderGlyphs"_sel))
            rt::send(view, "prerenderGlyphs"_sel);
        rt::send(view, "setNeedsDisplay:"_sel, true);
    } else if (name == "LiveLoopsGridClockView") {
        // Runs the view's setup a second time so that what it fetched there is fetched again, then
        // asks for a redraw.
        if (rt::respondsToSelector(view, "commonInit"_sel))
            rt::send(view, "commonInit"_sel);
        rt::send(view, "setNeedsDisplay:"_sel, true);
    } else if (name == "LiveLoopsDividerBackgroundView") {
        // AppKit makes a view's controller its next responder, so this reaches the divider's
        // controller, and the class test confirms it.
        const Obj next = rt::send<Obj>(view, "nextResponder"_sel);
        if (classNamed(next, "LiveLoopsDividerViewController") &&
            rt::respondsToSelector(next, "reloadDividerView"_sel))
            rt::send(next, "reloadDividerView"_sel);
    } else if (name == "LiveLoopsGridHeaderControlsContainerView") {
        displayNow(view);
    }
    for (const Obj &subview : subviewsOf(view))
        rt::send(self, "resetLiveLoopsView:"_sel, subview);
}

void resetEventViewColors(rt::Id self, rt::Sel, rt::Id view)
{
    if (!view)
        return;
    if (classNamed(view, "CLgDocwControlsView"))
        rt::send(view, "display"_sel);
    for (const Obj &subview : subviewsOf(view))
        rt::send(self, "resetEventViewColors:"_sel, subview);
}

// The mixer nodes below a view whose delegate's contents controller holds their root node.
void resetMixerNodesOf(rt::Id self, rt::Id view)
{
    // The path is view, delegate, contents controller, root node. A view without such a delegate
    // is skipped quietly.
    const Obj delegate = delegateOf(view);
    if (!delegate || !rt::respondsToSelector(delegate, "contentsController"_sel))
        return;
    const Obj controller = rt::send<Obj>(delegate, "contentsController"_sel);
    rt::send(self, "resetMixerNode:"_sel, rt::send<Obj>(controller, "node"_sel));
}

void refreshFileBrowser(rt::Id self, rt::Id controller)
{
    const Obj browser = rt::send<Obj>(controller, "browserUnilibView"_sel);
    // Without a themed cell text colour there is nothing to change, so neither list is touched or
    // reloaded.
    if (!color("FileBrowserCellTextColor"))
        return;
    if (const Obj table = find(self, "MyMAKitTableView", browser)) {
        // A cell-based table draws all rows of a column with that column's one data cell, so
        // setting the cell once per column covers every row. The reload afterwards makes the rows
        // draw with it.
        for (const Obj &column : hk::items(rt::send<Obj>(table, "tableColumns"_sel))) {
            const Obj cell = rt::send<Obj>(column, "dataCell"_sel);
            if (classNamed(cell, "ImageAndTextCell") || classNamed(cell, "LGFileBrowserTextFieldCell"))
                rt::send(cell, "setTextAttributes:"_sel, rt::send<Obj>(cell, "textAttributes"_sel));
        }
        rt::send(table, "reloadData"_sel);
    }
    if (const Obj outline = find(self, "BinMAKitOutlineView", browser)) {
        for (const Obj &column : hk::items(rt::send<Obj>(outline, "tableColumns"_sel))) {
            const Obj cell = rt::send<Obj>(column, "dataCell"_sel);
            if (classNamed(cell, "BinTextFieldCell")) {
                rt::send(cell, "setTextColor:"_sel, rt::send<Obj>(cell, "textColor"_sel));
            } else if (classNamed(cell, "BinProEditableInfoFieldCell")) {
                // This cell holds separate attributes for plain and bold text, so both are set
                // again.
                rt::send(cell, "setAttributesPlain:"_sel, rt::send<Obj>(cell, "attributesPlain"_sel));
                rt::send(cell, "setAttributesBold:"_sel, rt::send<Obj>(cell, "attributesBold"_sel));
            }
        }
        rt::send(outline, "reloadData"_sel);
    }
}

void refreshLegend(rt::Id self, rt::Id mixer)
{
    if (!rt::respondsToSelector(mixer, "legendViewController"_sel))
        return;
    const Obj controller = rt::send<Obj>(mixer, "legendViewController"_sel);
    const Obj legend = find(self, "MixerLegendView", mixer);
    if (!controller || !legend)
        return;
    // The legend is emptied before its controller is asked to set up the elements again, so that
    // old labels do not remain among the new ones.
    for (const Obj &subview : subviewsOf(legend))
        rt::send(subview, "removeFromSuperview"_sel);
    sendIfAnswered(controller, "setupLegendElements"_sel);
    sendIfAnswered(controller, "updateLayout"_sel);
    setLayerBackground(legend, color("componentsLabelBackgroundColor"));
    const Obj label = color("componentsLabelColor");
    rt::Class *textFieldClass = rt::lookUpClass("MATextField");
    // The subviews are fetched a second time because the earlier list holds the views just
    // removed.
    for (const Obj &subview : subviewsOf(legend)) {
        if (!label || !textFieldClass || !rt::isKindOfClass(subview, textFieldClass))
            continue;
        const Obj text = rt::send<Obj>(subview, "attributedStringValue"_sel);
        const std::int64_t length = text ? rt::send<std::int64_t>(text, "length"_sel) : 0;
        if (length <= 0)
            continue;
        // The colour is changed in a copy, and the other attributes, such as the font, stay. For a
        // label of 5 characters the range is {0, 5}, the whole text; empty labels were skipped
        // above.
        const Obj copy = rt::send<Obj>(text, "mutableCopy"_sel);
        const rt::Range all{0, length};
        rt::send(copy, "removeAttribute:range:"_sel, hk::str("NSColor"), all);
        rt::send(copy, "addAttribute:value:range:"_sel, hk::str("NSColor"), label, all);
        rt::send(subview, "setAttributedStringValue:"_sel, copy);
    }
}

// Sets warn when this arrange area hides its track colour bars while the theme needs them.
void refreshArrange(rt::Id self, rt::Id split, bool &warn)
{
    const Obj arrange = find(self, "CLgArrangeView", split);
    if (!arrange)
        return;
    // True only when the bars are hidden and the theme draws strips in the track colour. It is set
    // before the drawing below, so the answer survives if a later send in this step throws.
    warn = !bundle::isArrangeColorBarVisible(arrange) &&
           ThemeUtility::shared().useTrackColorAsArrangeStripBackground();
    rt::send(self, "resetLiveLoopsView:"_sel, arrange);
    if (const Obj headers = find(self, "ArrangeTrackHeaderSectionView", arrange)) {
        displayNow(headers);
        rt::send(self, "resetLibViewColors:"_sel, find(self, "CLgLibBrowserView", split));
    }
    if (const Obj contents = find(self, "ArrangeContentsSectionView", arrange)) {
        // This contents view existed before the bundle was loaded, so it is asked to register
        // here, before it is drawn.
        sendIfAnswered(contents, "qorv_registerForGridSettingsIfNeeded"_sel);
        displayNow(contents);
    }
}

// Serves the loop browser if there is one; the event list is refreshed only when no loop browser
// is found.
void refreshListArea(rt::Id self, rt::Id split)
{
    const Obj events = find(self, "CLgListAreaTabView", split);
    const Obj loops = find(self, "MALoopBrowserView", split);
    if (loops) {
        const Obj title = color("LoopPacksMenuTitleColor");
        const Obj delegate = delegateOf(loops);
        if (title && delegate && rt::respondsToSelector(delegate, "jamPackControl"_sel))
            sendIfAnswered(rt::send<Obj>(delegate, "jamPackControl"_sel), "setTitleColor:"_sel, title);
        if (const Obj header = color("LoopBrowser_PaneHeaderColor"))
            setLayerBackground(find(self, "MALoopBrowserSplitView", loops), header);
        const Obj filter = find(self, "MALoopBrowserFilterSegmentedControl", loops);
        rt::send(filter, "setNeedsDisplay:"_sel, true);
        // Draws the control now if the mark above left it dirty, instead of in a later pass.
        rt::send(filter, "displayIfNeeded"_sel);
    } else if (events) {
        rt::send(self, "resetEventViewColors:"_sel, events);
    }
}

// Steps 4a to 4h for one window's main area; answers whether the window asks for the alert.
bool refreshMainArea(rt::Id self, rt::Id window, rt::Id split)
{
    const Obj mixer = find(self, "CLgRupertView", split);
    step([&] {
        // Shrinks the mixer at the same origin and restores it. A frame of 800 by 300 becomes 10
        // by 10 and then 800 by 300 again: two real size changes, which setting the unchanged
        // frame would not give.
        const rt::Rect frame = mixer ? rt::send<rt::Rect>(mixer, "frame"_sel) : rt::Rect{};
        rt::send(mixer, "setFrame:"_sel, rt::Rect{frame.origin, {10, 10}});
        rt::send(mixer, "setFrame:"_sel, frame);
    });
    step([&] {
        if (mixer && rt::respondsToSelector(mixer, "contentSectionView"_sel)) {
            const Obj content = rt::send<Obj>(mixer, "contentSectionView"_sel);
            setLayerBackground(content, color("mixerBackgroundColor"));
            resetMixerNodesOf(self, content);
        }
    });
    step([&] {
        // The inspector has channel strips of its own outside the mixer, so their node tree is
        // walked separately.
        if (const Obj inspector = find(self, "CLgInspectorAreaView", split)) {
            if (const Obj strips = find(self, "CLgRupertContentsView", inspector))
                resetMixerNodesOf(self, strips);
        }
    });
    step([&] {
        if (mixer)
            refreshLegend(self, mixer);
    });
    // Declared outside the steps, so a step that fails cannot take the answer with it.
    bool warn = false;
    step([&] { refreshArrange(self, split, warn); });
    step([&] {
        if (const Obj notePad = find(self, "NotePadBackgroundView", split))
            setLayerBackground(notePad, color("ListArea_NotePad_BG"));
    });
    step([&] { refreshListArea(self, split); });
    step([&] {
        // The window's content view is redrawn only for a theme that colours the main separators.
        if (color("MainSeparators")) {
            const Obj content = rt::send<Obj>(window, "contentView"_sel);
            if (classNamed(content, "CLgDocwContentView"))
                rt::send(content, "setNeedsDisplay:"_sel, true);
        }
    });
    return warn;
}

void refreshActionBar(rt::Id controller)
{
    const Obj bar = rt::send<Obj>(controller, "actionBarView"_sel);
    if (!bar || !rt::respondsToSelector(bar, "updateActionBar"_sel))
        return;
    rt::Class *buttonClass = rt::lookUpClass("NSButton");
    for (const Obj &item : subviewsOf(bar)) {
        // The button is expected as an item's first subview; the empty test must stand before
        // front(), which needs at least one element.
        const std::vector<Obj> inner = subviewsOf(item);
        if (!inner.empty() && rt::isKindOfClass(inner.front(), buttonClass))
            rt::send(inner.front(), "setImage:"_sel, rt::send<Obj>(inner.front(), "image"_sel));
    }
}

void refreshWindows(rt::Id self, rt::Sel)
{
    // Gathered over all windows and acted on after the walk, so several windows that ask still
    // lead to one alert.
    bool alert = false;
    rt::Class *kitWindow = rt::lookUpClass("MAKitWindow");
    const Obj application = rt::send<Obj>(rt::lookUpClass("NSApplication"), "sharedApplication"_sel);
    // A copy: a window opened or closed by a step does not change this walk.
    const std::vector<Obj> windows = hk::items(rt::send<Obj>(application, "windows"_sel));
    for (const Obj &window : windows) {
        // Subclasses count here, unlike in the name tests. If the host lacks the class, every
        // window is skipped.
        if (!kitWindow || !rt::isKindOfClass(window, kitWindow))
            continue;
        const Obj controller = rt::send<Obj>(window, "windowController"_sel);
        if (!controller)
            continue;
        step([&] {
            // A visible inspector is closed and opened again and so ends visible; a hidden one is
            // not touched. This runs before the main area's step, which looks for the inspector's
            // strips.
            if (rt::respondsToSelector(controller, "inspectorIsVisible"_sel) &&
                rt::respondsToSelector(controller, "toggleInspectors"_sel) &&
                rt::send<bool>(controller, "inspectorIsVisible"_sel)) {
                rt::send(controller, "toggleInspectors"_sel);
                rt::send(controller, "toggleInspectors"_sel);
            }
        });
        step([&] {
            if (rt::respondsToSelector(controller, "browserUnilibView"_sel))
                refreshFileBrowser(self, controller);
        });
        step([&] {
            if (rt::respondsToSelector(controller, "mainSplitView"_sel) &&
                refreshMainArea(self, window, rt::send<Obj>(controller, "mainSplitView"_sel)))
                alert = true;
        });
        step([&] {
            if (rt::respondsToSelector(controller, "actionBarView"_sel))
                refreshActionBar(controller);
        });
    }
    if (alert)
        bundle::showArrangeUseTrackColorAlert();
}

void lateEntry(rt::Id self, rt::Sel)
{
    static rt::OnceToken token;
    rt::once(token, [self] {
        // The order matters: the rows are registered before they are installed, and the windows
        // are refreshed last, since views that fetched colours earlier would get the host's own
        // again.
        if (bundle::useCustomTheme()) {
            bundle::registerUtilityClass();
            bundle::registerRows(g_table);
            const ThemeUtility &store = ThemeUtility::shared();
            bundle::InstallOptions options;
            options.useTrackColorAsArrangeStripBackground = store.useTrackColorAsArrangeStripBackground();
            options.useImagesToDraw = store.useImagesToDraw();
            bundle::installRows(g_table, options);
            rt::send(self, "refreshWindows"_sel);
        }
        // Outside the theme test, so the grid settings start with or without a custom theme.
        QorvBundleGridStart();
    });
}

} // namespace

void registerLateLoading(std::span<const bundle::CategoryRow> table)
{
    // Only the first call counts; a later call with another table changes nothing.
    static rt::OnceToken token;
    rt::once(token, [table] {
        // Stores a view of the rows, not a copy, so they must outlive the entry's run. It is set
        // before the category is added, so the new entry cannot find it empty.
        g_table = table;
        // A category: its initialize takes the place of the base entry, which installs without
        // refreshing.
        static const rt::MethodDefinition methods[] = {
            rt::def<&lateEntry>("initialize"),
            rt::def<&refreshWindows>("refreshWindows"),
            rt::def<&findSubviewOfClass>("findSubviewOfClass:inView:"),
            rt::def<&resetLibViewColors>("resetLibViewColors:"),
            rt::def<&resetMixerNode>("resetMixerNode:"),
            rt::def<&resetLiveLoopsView>("resetLiveLoopsView:"),
            rt::def<&resetEventViewColors>("resetEventViewColors:"),
        };
        rt::addCategory({"LoaderClass", "LateLoading", methods});
    });
}

} // namespace helperbuilds
