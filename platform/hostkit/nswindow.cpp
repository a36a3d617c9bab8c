// NSWindow (and NSPanel): a frame on the one virtual screen, a frame view holding the title bar
// ("NSTitlebarView" with the title's text field, inside a container that answers
// associatedThemeFrame) and the content view, a backing store the view tree is drawn into, and
// NSWindowDidUpdateNotification on update. Also NSApplication, NSScreen and NSAppearance.

#include "accessors.h"
#include "drawing.h"
#include "hostservices.h" // the screen setters are exported from here
#include "names.h"
#include "viewdata.h"
#include "views.h"

#include <cmath>
#include <mutex>

namespace hk {

namespace {

// Keeps windows as in-memory state and draws them into images, with no real screen behind them.
// Creating a window builds its frame view, optional title bar and content view, lays them out and
// adds the window to the shared screen's list, from which the application object answers its
// window queries. Drawing runs through displayWindow, which sizes the backing store, clips to the
// dirty area and renders the view tree; windowImage hands out the result. The classes must be
// registered before use, and one mutex guards the screen's size, scale and window list.
constexpr double kTitlebarHeight = 22;
constexpr std::int64_t kTitled = 1;

struct WindowData
{
    NSRect frame;
    std::int64_t styleMask = 0;
    Obj frameView;
    Obj contentView;
    Obj titlebarContainer;
    Obj titleField;
    Obj title;
    bool visible = false;
    bool closed = false;
    // Weak, since a window controller holds its window strongly and a strong link back would keep
    // both alive.
    rt::Weak<rt::Object> controller;
    rt::Weak<rt::Object> delegate;
    Obj appearance;
    // Null until the first display; replaced together with backingContext whenever the pixel size
    // changes.
    std::shared_ptr<Surface> backing;
    Obj backingContext;
    // Pixels per point, read from the screen at creation and not updated when the screen's scale
    // changes later.
    double backingScale = 1;
    bool needsDisplay = true;
};

IvarSlot<WindowData> g_window;
// Weak, so the title bar container does not keep the frame view alive.
IvarSlot<rt::Weak<rt::Object>> g_themeFrameOwner;
IvarSlot<Obj> g_appearanceName;
rt::Class *g_windowClass = nullptr;
rt::Class *g_appClass = nullptr;
rt::Class *g_screenClass = nullptr;
rt::Class *g_appearanceClass = nullptr;

struct Screen
{
    // Guards all the fields below. It is not recursive, so code holding it must not call
    // screenBackingScale, screenFrame or anything else that locks it.
    std::mutex mutex;
    double width = 1920, height = 1200, scale = 1;
    // In order of creation. Weak entries, so the list does not keep windows alive; dead ones are
    // dropped when the next window is created.
    std::vector<rt::Weak<rt::Object>> windows;
};
Screen &screen()
{
    // Allocated once and not destroyed, so it stays usable while other statics are torn down at
    // exit.
    static Screen *s = new Screen;
    return *s;
}

WindowData &data(rt::Id self)
{
    return g_window(self);
}

double titlebarHeight(const WindowData &d)
{
    return (d.styleMask & kTitled) ? kTitlebarHeight : 0;
}

NSRect contentRectFor(const WindowData &d)
{
    // In the frame view's coordinates, with the origin at the bottom left. A titled frame 400 by
    // 322 gives a content area 400 by 300; one only 10 high gives height 0 instead of -12.
    return NSMakeRect(0, 0, d.frame.size.width, std::max(0.0, d.frame.size.height - titlebarHeight(d)));
}

// Places the frame view, title bar and content view from the stored frame. Needed after each
// change of size, as the subviews' frames are set here by hand.
void layOut(rt::Id self)
{
    WindowData &d = data(self);
    rt::send(d.frameView, "setFrame:"_sel, NSMakeRect(0, 0, d.frame.size.width, d.frame.size.height));
    if (d.titlebarContainer) {
        const double h = titlebarHeight(d);
        // The bar takes the top strip: with a frame height of 322 it starts at y = 300 and is 22
        // high.
        rt::send(d.titlebarContainer, "setFrame:"_sel,
                 NSMakeRect(0, d.frame.size.height - h, d.frame.size.width, h));
        // The first subview is the NSTitlebarView added at creation; it fills its container.
        const auto inner = items(rt::send<Obj>(d.titlebarContainer, "subviews"_sel));
        if (!inner.empty())
            rt::send(inner.front(), "setFrame:"_sel, NSMakeRect(0, 0, d.frame.size.width, h));
        // Inset by 3 points above and below, which leaves the title 16 of the bar's 22 points.
        if (d.titleField)
            rt::send(d.titleField, "setFrame:"_sel, NSMakeRect(0, 3, d.frame.size.width, h - 6));
    }
    if (d.contentView)
        rt::send(d.contentView, "setFrame:"_sel, contentRectFor(d));
}

// The frame view: fills the window's background.
void themeFrameDrawRect(rt::Id self, rt::Sel, NSRect dirty)
{
    rt::send(rt::send<Obj>(requireClass("NSColor"), "windowBackgroundColor"_sel), "set"_sel);
    NSRectFill(dirty);
    (void)self;
}
// The title bar: a plain bar with a line at its bottom.
void titlebarDrawRect(rt::Id self, rt::Sel, NSRect)
{
    const NSRect b = rt::send<NSRect>(self, "bounds"_sel);
    rt::send(rt::send<Obj>(requireClass("NSColor"), "colorWithWhite:alpha:"_sel, 0.85, 1.0), "set"_sel);
    // Fills the whole bounds whatever the dirty rectangle is; the line is then painted over the
    // lowest point of the bar.
    NSRectFill(b);
    rt::send(rt::send<Obj>(requireClass("NSColor"), "colorWithWhite:alpha:"_sel, 0.7, 1.0), "set"_sel);
    NSRectFill(NSMakeRect(b.origin.x, b.origin.y, b.size.width, 1));
}
rt::Value associatedThemeFrame(rt::Id self, rt::Sel)
{
    return rt::Value(g_themeFrameOwner(self).lock());
}

// Builds the whole view tree at once; the backing and defer arguments are ignored. The rectangle
// given is the content's, so a titled window of 400 by 300 gets a frame of 400 by 322.
rt::Id initWithContentRect(rt::Id self, rt::Sel, NSRect content, std::int64_t style, std::int64_t, bool)
{
    WindowData &d = data(self);
    d.styleMask = style;
    d.frame = content;
    d.frame.size.height += titlebarHeight(d);
    // Takes and releases the screen's mutex, so it must stay outside the lock at the end of this
    // method.
    d.backingScale = screenBackingScale();
    d.title = str(QString());
    d.frameView =
        rt::send<Obj>(rt::send<Obj>(requireClass("NSThemeFrame"), "alloc"_sel), "initWithFrame:"_sel,
                      NSMakeRect(0, 0, d.frame.size.width, d.frame.size.height));
    moveTreeToWindow(d.frameView, self);
    if (style & kTitled) {
        d.titlebarContainer = newObject("NSTitlebarContainerView");
        // Lets the container answer associatedThemeFrame.
        g_themeFrameOwner(d.titlebarContainer) = d.frameView.get();
        const Obj bar = newObject("NSTitlebarView");
        d.titleField = rt::send<Obj>(requireClass("NSTextField"), "labelWithString:"_sel, d.title.get());
        rt::send(d.titleField, "setAlignment:"_sel, 2);
        rt::send(bar, "addSubview:"_sel, d.titleField.get());
        rt::send(d.titlebarContainer, "addSubview:"_sel, bar.get());
        rt::send(d.frameView, "addSubview:"_sel, d.titlebarContainer.get());
    }
    d.contentView = newObject("NSView");
    rt::send(d.frameView, "addSubview:"_sel, d.contentView.get());
    // Needs the title bar and content view in place, since it sets their frames.
    layOut(self);
    // Locked only now, after the messages above, so none of the code they run executes under the
    // mutex.
    std::lock_guard lock(screen().mutex);
    std::erase_if(screen().windows, [](const rt::Weak<rt::Object> &w) { return !w.lock(); });
    screen().windows.emplace_back(self);
    return self;
}

// Swaps the content view and fits the new one below the title bar. Null leaves the window without
// a content view, which layOut allows for.
void setContentView(rt::Id self, rt::Sel, rt::Id view)
{
    WindowData &d = data(self);
    // Setting the same view again must not take it out of the tree and put it back.
    if (d.contentView.get() == view)
        return;
    if (d.contentView)
        rt::send(d.contentView, "removeFromSuperview"_sel);
    d.contentView = Obj(view);
    if (view) {
        rt::send(d.frameView, "addSubview:"_sel, view);
        rt::send(view, "setFrame:"_sel, contentRectFor(d));
    }
}
void setFrameDisplay(rt::Id self, rt::Sel, NSRect f, bool show)
{
    data(self).frame = f;
    layOut(self);
    data(self).needsDisplay = true;
    if (show)
        rt::send(self, "display"_sel);
}
// Moves the window without layout or redraw: views are placed relative to the window, so the
// origin does not affect them.
void setFrameOrigin(rt::Id self, rt::Sel, NSPoint p)
{
    data(self).frame.origin = p;
}
NSRect contentRectForFrameRect(rt::Id self, rt::Sel, NSRect f)
{
    // Uses this window's own style, so an untitled window returns the rectangle unchanged. The
    // origin stays, because the bar sits at the top.
    f.size.height -= titlebarHeight(data(self));
    return f;
}
NSRect frameRectForContentRect(rt::Id self, rt::Sel, NSRect c)
{
    c.size.height += titlebarHeight(data(self));
    return c;
}
void setTitle(rt::Id self, rt::Sel, rt::Id t)
{
    // Copied, so later changes to a mutable string do not reach the window. Null is stored as an
    // empty string.
    data(self).title = t ? rt::send<Obj>(t, "copy"_sel) : str(QString());
    if (data(self).titleField)
        rt::send(data(self).titleField, "setStringValue:"_sel, data(self).title.get());
}
// Shows the window and also undoes an earlier close, which puts it back in the application's list.
// Its place in that list does not change.
void orderFront(rt::Id self, rt::Sel, rt::Id)
{
    data(self).visible = true;
    data(self).closed = false;
}
void orderOut(rt::Id self, rt::Sel, rt::Id)
{
    data(self).visible = false;
}
// The window object lives on; the closed flag takes it out of the application's windows, whereas
// orderOut only hides it and leaves it listed.
void close(rt::Id self, rt::Sel)
{
    data(self).visible = false;
    data(self).closed = true;
}
rt::Value nextResponder(rt::Id self, rt::Sel)
{
    // The controller comes next while it is alive; otherwise the superclass decides.
    if (Obj c = data(self).controller.lock())
        return rt::Value(c);
    return rt::sendSuper(g_windowClass, self, "nextResponder"_sel);
}
NSRect toScreen(rt::Id self, rt::Sel, NSRect r)
{
    // A shift by the frame's origin, with no scaling: for a window at (100, 50), a rectangle at
    // (10, 20) lands at (110, 70). fromScreen is the reverse.
    return NSOffsetRect(r, data(self).frame.origin.x, data(self).frame.origin.y);
}
NSRect fromScreen(rt::Id self, rt::Sel, NSRect r)
{
    return NSOffsetRect(r, -data(self).frame.origin.x, -data(self).frame.origin.y);
}
NSPoint pointToScreen(rt::Id self, rt::Sel, NSPoint p)
{
    return {p.x + data(self).frame.origin.x, p.y + data(self).frame.origin.y};
}
NSPoint pointFromScreen(rt::Id self, rt::Sel, NSPoint p)
{
    return {p.x - data(self).frame.origin.x, p.y - data(self).frame.origin.y};
}
void display(rt::Id self, rt::Sel)
{
    // Draws the whole window first, then clears the views' marks, since everything has just been
    // painted.
    displayWindow(self, true);
    clearNeedsDisplay(data(self).frameView);
}
void displayIfNeeded(rt::Id self, rt::Sel)
{
    // Without a backing store there is nothing to update in part, so the first call draws
    // everything. After that the frame view decides what to redraw.
    if (!data(self).backing)
        display(self, {});
    else
        rt::send(data(self).frameView, "displayIfNeeded"_sel);
    data(self).needsDisplay = false;
}
void update(rt::Id self, rt::Sel)
{
    rt::send(rt::send<Obj>(requireClass("NSNotificationCenter"), "defaultCenter"_sel),
             "postNotificationName:object:"_sel, str(NSWindowDidUpdateNotification).get(), self);
}
Obj screenM(rt::Id, rt::Sel);

// NSApplication
Obj sharedApplication(rt::Class *, rt::Sel)
{
    // Created on the first call and shared from then on, so NSApplication must be registered by
    // then.
    static const Obj app = rt::createInstance(g_appClass);
    return app;
}
IvarSlot<rt::Weak<rt::Object>> g_appDelegate;
// Returns the windows that are alive and not closed, hidden ones included, in order of creation.
// The strong references in the list keep them alive while a caller walks it.
Obj windows(rt::Id, rt::Sel)
{
    std::vector<Obj> list;
    std::lock_guard lock(screen().mutex);
    for (const auto &w : screen().windows)
        if (Obj alive = w.lock(); alive && !data(alive).closed)
            list.push_back(alive);
    return array(list);
}
void updateWindows(rt::Id self, rt::Sel)
{
    // Walks a snapshot with the mutex already released, so an update handler may open windows or
    // ask for the list. Visibility is tested at each step, so a window hidden by an earlier
    // handler is skipped.
    for (const Obj &w : items(windows(self, {})))
        if (data(w).visible)
            rt::send(w, "update"_sel);
}
// The most recently created visible window, also used for keyWindow. With A, B and C created in
// that order and C hidden, the answer is B, even if A was ordered front last.
rt::Value mainWindow(rt::Id self, rt::Sel)
{
    const auto list = items(windows(self, {}));
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (data(*it).visible)
            return rt::Value(*it);
    return {};
}
rt::Value appDelegate(rt::Id self, rt::Sel)
{
    return rt::Value(g_appDelegate(self).lock());
}
void setAppDelegate(rt::Id self, rt::Sel, rt::Id d)
{
    // Held weakly: the caller must keep the delegate alive, and the getter gives null once it is
    // gone.
    g_appDelegate(self) = d;
}
void finishLaunching(rt::Id self, rt::Sel)
{
    Obj center = rt::send<Obj>(requireClass("NSNotificationCenter"), "defaultCenter"_sel);
    // The two notifications go out in this order, so observers of the first have run before the
    // second is posted.
    rt::send(center, "postNotificationName:object:"_sel,
             str(NSApplicationWillFinishLaunchingNotification).get(), self);
    rt::send(center, "postNotificationName:object:"_sel,
             str(NSApplicationDidFinishLaunchingNotification).get(), self);
}
bool sendAction(rt::Id, rt::Sel, rt::Sel action, rt::Id target, rt::Id sender)
{
    // A null target is not looked up along the responder chain; the action is simply reported as
    // not sent.
    if (!action || !target || !rt::respondsToSelector(target, action))
        return false;
    rt::send(target, action, sender);
    return true;
}

// NSScreen
Obj mainScreen(rt::Class *, rt::Sel)
{
    // One shared object for the single screen. The class argument is unused, which is why screenM
    // can pass null.
    static const Obj s = rt::createInstance(g_screenClass);
    return s;
}
Obj screens(rt::Class *self, rt::Sel)
{
    return array({mainScreen(self, {})});
}
NSRect screenFrameM(rt::Id, rt::Sel)
{
    return screenFrame();
}
double screenScale(rt::Id, rt::Sel)
{
    return screenBackingScale();
}
Obj screenM(rt::Id, rt::Sel)
{
    return mainScreen(nullptr, {});
}

Obj appearanceNamed(rt::Class *, rt::Sel, rt::Id name)
{
    Obj a = rt::createInstance(g_appearanceClass);
    // Copied, so a mutable string changed later does not rename the appearance.
    g_appearanceName(a) = rt::send<Obj>(name, "copy"_sel);
    return a;
}
rt::Id appearanceName(rt::Id self, rt::Sel)
{
    return g_appearanceName(self);
}

HK_METHODS(kWindowMethods, rt::def<&initWithContentRect>("initWithContentRect:styleMask:backing:defer:"),
           getter<g_window, &WindowData::contentView>("contentView"),
           rt::def<&setContentView>("setContentView:"), getter<g_window, &WindowData::frame>("frame"),
           rt::def<&setFrameDisplay>("setFrame:display:"), rt::def<&setFrameOrigin>("setFrameOrigin:"),
           rt::def<&contentRectForFrameRect>("contentRectForFrameRect:"),
           rt::def<&frameRectForContentRect>("frameRectForContentRect:"),
           getter<g_window, &WindowData::title>("title"), rt::def<&setTitle>("setTitle:"),
           getter<g_window, &WindowData::styleMask>("styleMask"),
           getter<g_window, &WindowData::visible>("isVisible"), rt::def<&orderFront>("orderFront:"),
           rt::def<&orderFront>("makeKeyAndOrderFront:"), rt::def<&orderOut>("orderOut:"),
           rt::def<&close>("close"), getter<g_window, &WindowData::controller>("windowController"),
           setter<g_window, &WindowData::controller>("setWindowController:"),
           getter<g_window, &WindowData::delegate>("delegate"),
           setter<g_window, &WindowData::delegate>("setDelegate:"),
           getter<g_window, &WindowData::appearance>("appearance"),
           setter<g_window, &WindowData::appearance>("setAppearance:"),
           getter<g_window, &WindowData::backingScale>("backingScaleFactor"),
           rt::def<&nextResponder>("nextResponder"), rt::def<&toScreen>("convertRectToScreen:"),
           rt::def<&fromScreen>("convertRectFromScreen:"), rt::def<&pointToScreen>("convertPointToScreen:"),
           rt::def<&pointFromScreen>("convertPointFromScreen:"), rt::def<&display>("display"),
           rt::def<&displayIfNeeded>("displayIfNeeded"),
           getter<g_window, &WindowData::needsDisplay>("viewsNeedDisplay"),
           setter<g_window, &WindowData::needsDisplay>("setViewsNeedDisplay:"), rt::def<&update>("update"),
           rt::def<&screenM>("screen"))
HK_METHODS(kThemeFrameMethods, rt::def<&themeFrameDrawRect>("drawRect:"))
HK_METHODS(kTitlebarMethods, rt::def<&titlebarDrawRect>("drawRect:"))
HK_METHODS(kContainerMethods, rt::def<&associatedThemeFrame>("associatedThemeFrame"))
HK_METHODS(kAppMethods, rt::def<&windows>("windows"), rt::def<&updateWindows>("updateWindows"),
           rt::def<&mainWindow>("mainWindow"), rt::def<&mainWindow>("keyWindow"),
           rt::def<&appDelegate>("delegate"), rt::def<&setAppDelegate>("setDelegate:"),
           rt::def<&finishLaunching>("finishLaunching"), rt::def<&sendAction>("sendAction:to:from:"))
HK_METHODS(kAppClassMethods, rt::def<&sharedApplication>("sharedApplication"))
HK_METHODS(kScreenMethods, rt::def<&screenFrameM>("frame"), rt::def<&screenFrameM>("visibleFrame"),
           rt::def<&screenScale>("backingScaleFactor"))
HK_METHODS(kScreenClassMethods, rt::def<&mainScreen>("mainScreen"), rt::def<&screens>("screens"))
HK_METHODS(kAppearanceMethods, rt::def<&appearanceName>("name"))
HK_METHODS(kAppearanceClassMethods, rt::def<&appearanceNamed>("appearanceNamed:"))

} // namespace

// Needs NSResponder and NSView registered already. Each class is registered before its subclasses
// and before its slot is bound.
void registerWindowClasses()
{
    rt::Class *responder = requireClass("NSResponder");
    rt::Class *view = requireClass("NSView");
    g_windowClass = rt::ClassBuilder("NSWindow", responder)
                        .ivar<WindowData>("_hkWindow")
                        .methods(kWindowMethods())
                        .registerClass();
    g_window.bind(g_windowClass, "_hkWindow");
    // Adds nothing of its own; the window state and methods come from NSWindow.
    rt::ClassBuilder("NSPanel", g_windowClass).registerClass();
    rt::ClassBuilder("NSThemeFrame", view).methods(kThemeFrameMethods()).registerClass();
    rt::Class *container = rt::ClassBuilder("NSTitlebarContainerView", view)
                               .ivar<rt::Weak<rt::Object>>("_hkThemeFrame")
                               .methods(kContainerMethods())
                               .registerClass();
    g_themeFrameOwner.bind(container, "_hkThemeFrame");
    rt::ClassBuilder("NSTitlebarView", view).methods(kTitlebarMethods()).registerClass();
    g_appClass = rt::ClassBuilder("NSApplication", responder)
                     .ivar<rt::Weak<rt::Object>>("_hkDelegate")
                     .methods(kAppMethods())
                     .classMethods(kAppClassMethods())
                     .registerClass();
    g_appDelegate.bind(g_appClass, "_hkDelegate");
    g_screenClass = rt::ClassBuilder("NSScreen", rt::rootClass())
                        .methods(kScreenMethods())
                        .classMethods(kScreenClassMethods())
                        .registerClass();
    g_appearanceClass = rt::ClassBuilder("NSAppearance", rt::rootClass())
                            .ivar<Obj>("_hkName")
                            .methods(kAppearanceMethods())
                            .classMethods(kAppearanceClassMethods())
                            .registerClass();
    g_appearanceName.bind(g_appearanceClass, "_hkName");
}

// Null for a view without data or whose window is gone. The pointer carries no ownership, so a
// caller that keeps it must hold its own reference.
rt::Id windowOf(rt::Id view)
{
    const ViewData *d = viewData(view);
    return d ? d->window.lock().get() : nullptr;
}

// Gives the zero rectangle for an object without window data.
NSRect windowFrame(rt::Id window)
{
    const WindowData *d = g_window.find(window);
    return d ? d->frame : NSZeroRect;
}

// Only sets the flag; nothing is drawn until a display call.
void windowNeedsDisplay(rt::Id window)
{
    if (WindowData *d = g_window.find(window))
        d->needsDisplay = true;
}

// Draws into the backing store, creating it if needed. The area is the whole window when all is
// set or onlyBase is null, otherwise the part of onlyBase, in window points, that lies inside the
// window.
void displayWindow(rt::Id window, bool all, const NSRect *onlyBase)
{
    WindowData *d = g_window.find(window);
    if (!d)
        return;
    const double scale = d->backingScale;
    // Rounded up so that a fraction of a point still gets its pixels: 100.5 points make 101 pixels
    // at scale 1 and 201 at scale 2.
    const int w = int(std::ceil(d->frame.size.width * scale)),
              h = int(std::ceil(d->frame.size.height * scale));
    if (w <= 0 || h <= 0)
        return;
    // A first display or a changed pixel size needs a new store. It starts out transparent, so a
    // partial redraw would leave the rest empty; hence the switch to a full one.
    if (!d->backing || d->backing->pixelWidth() != w || d->backing->pixelHeight() != h) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        d->backing = imageSurface(std::move(image));
        d->backingContext = makeContext(d->backing, scale);
        all = true;
    }
    const NSRect whole = NSMakeRect(0, 0, d->frame.size.width, d->frame.size.height);
    const NSRect dirty = all || !onlyBase ? whole : NSIntersectionRect(*onlyBase, whole);
    if (NSIsEmptyRect(dirty))
        return;
    // A reference of its own keeps the context alive if a view's drawing causes the window to
    // replace it.
    const Obj cg = d->backingContext;
    // Left as it was even when a view's drawing raises.
    struct Restore
    {
        rt::Id cg;
        std::size_t depth;
        // Returns to the recorded depth, which also drops any states a view saved and did not
        // restore.
        ~Restore() { restoreStateDepth(cg, depth); }
    } restore{cg, stateDepth(cg)};
    // Comes after the depth was recorded, so the destructor undoes this save and the clip with it.
    CGContextSaveGState(cg);
    CGContextClipToRect(cg, dirty);
    // Old pixels go first, or translucent views would build up over their earlier drawing. The
    // clip keeps the rest of the image untouched.
    CGContextClearRect(cg, dirty);
    renderViewTree(d->frameView, cg, dirty);
}

double screenBackingScale()
{
    std::lock_guard lock(screen().mutex);
    return screen().scale;
}

NSRect screenFrame()
{
    std::lock_guard lock(screen().mutex);
    return NSMakeRect(0, 0, screen().width, screen().height);
}

// Changes only what screenFrame reports; windows keep their frames.
void setScreenFrame(double width, double height)
{
    std::lock_guard lock(screen().mutex);
    screen().width = width;
    screen().height = height;
}

// Zero, negative and NaN values become 1. Windows that exist already keep the scale they were
// created with; only later ones pick this up.
void setBackingScaleFactor(double scale)
{
    std::lock_guard lock(screen().mutex);
    screen().scale = scale > 0 ? scale : 1;
}

Obj sharedApplication()
{
    // Must come first, since the shared instance is created from g_appClass, which registration
    // sets.
    ensureRegistered();
    return sharedApplication(g_appClass, {});
}

QImage windowImage(rt::Id window)
{
    WindowData *d = g_window.find(window);
    if (!d)
        return {};
    // Draws only if nothing has been drawn yet; otherwise the image shows the last display,
    // without changes still waiting to be drawn. A window of zero size gets no store and so gives
    // an empty image.
    if (!d->backing)
        displayWindow(window, true);
    return d->backing ? d->backing->snapshot() : QImage();
}

} // namespace hk
