// NSResponder and NSView: the view tree (superview, subviews, window), geometry (frame, bounds,
// flipped coordinates, conversion between views), the responder chain, layers, and display:
// needsDisplay marks, immediate display into the window, and rendering into bitmaps.

#include "accessors.h"
#include "imagedata.h"
#include "names.h"
#include "viewdata.h"

#include <cmath>
#include <cstring>

namespace hk {

namespace {

// Keeps a view's tree links, geometry, layer and redraw marks in one ViewData, with the stored
// next responder in a slot of the responder class. addSubviewAt and removeFromSuperview keep the
// subview list, the weak superview link, the next responder and, through moveTreeToWindow, the
// window of the whole subtree in step. Changes to geometry leave a dirty rectangle and tell the
// window, and the display methods turn rectangles into a displayWindow call. Hooks meant for
// subclasses are sent as messages. NSResponder must be registered before NSView, its subclass.
IvarSlot<rt::Weak<rt::Object>> g_next;
IvarSlot<ViewData> g_view;
rt::Class *g_responderClass = nullptr;
rt::Class *g_viewClass = nullptr;

// For objects known to be views; code that may be handed something else uses viewData and tests
// for null.
ViewData &data(rt::Id self)
{
    return g_view(self);
}

// NSResponder
rt::Value nextResponder(rt::Id self, rt::Sel)
{
    // The link is weak, so a next responder that has gone away reads as nil.
    return rt::Value(g_next(self).lock());
}
void setNextResponder(rt::Id self, rt::Sel, rt::Id next)
{
    g_next(self) = next;
}
bool no(rt::Id, rt::Sel)
{
    return false;
}
bool yes(rt::Id, rt::Sel)
{
    return true;
}

// NSView
rt::Id initWithFrame(rt::Id self, rt::Sel, NSRect frame)
{
    ViewData &d = data(self);
    d.frame = frame;
    // Bounds start at the origin with the frame's size: a frame at 10, 20 of 100 by 50 gives
    // bounds at 0, 0 of 100 by 50.
    d.bounds = NSMakeRect(0, 0, frame.size.width, frame.size.height);
    return self;
}
rt::Id init(rt::Id self, rt::Sel)
{
    // Sent as a message, so a subclass that overrides initWithFrame: is also set up by a plain
    // init.
    return rt::send<Obj>(self, "initWithFrame:"_sel, NSZeroRect).get();
}

void syncLayer(rt::Id self)
{
    ViewData &d = data(self);
    if (d.layer) {
        rt::send(d.layer, "setBounds:"_sel, d.bounds);
        rt::send(d.layer, "setFrame:"_sel, d.frame);
        // Setting a layer's frame also changes its bounds size, so the view's bounds are put back
        // afterwards.
        rt::send(d.layer, "setBounds:"_sel, d.bounds);
    }
}

void setFrame(rt::Id self, rt::Sel, NSRect f)
{
    ViewData &d = data(self);
    // An unchanged frame stops here, with no redraw and no notification.
    if (d.frame == f)
        return;
    // Marks the area it left, in the superview, and the view itself.
    if (Obj super = d.superview.lock())
        rt::send(super, "setNeedsDisplayInRect:"_sel, d.frame);
    d.frame = f;
    // Only the size follows the frame. Bounds at 5, 0 of 100 by 50 become 5, 0 of 200 by 50 when
    // the frame grows to 200 wide, so a shifted origin survives.
    d.bounds.size = f.size;
    syncLayer(self);
    d.needsDisplay = true;
    d.dirty = d.bounds;
    if (Obj w = d.window.lock())
        windowNeedsDisplay(w);
    // Posted last, so observers read the new frame, bounds and layer geometry.
    if (d.postsFrameChanged)
        rt::send(rt::send<Obj>(requireClass("NSNotificationCenter"), "defaultCenter"_sel),
                 "postNotificationName:object:"_sel, str(NSViewFrameDidChangeNotification).get(), self);
}
void setFrameOrigin(rt::Id self, rt::Sel, NSPoint p)
{
    // Goes through the message, so a subclass's setFrame: sees moves and resizes too.
    rt::send(self, "setFrame:"_sel, NSRect{p, data(self).frame.size});
}
void setFrameSize(rt::Id self, rt::Sel, NSSize s)
{
    rt::send(self, "setFrame:"_sel, NSRect{data(self).frame.origin, s});
}
void setBounds(rt::Id self, rt::Sel, NSRect b)
{
    // Stored before the mark is made, because marking clips to the current bounds. The frame stays
    // as it is.
    data(self).bounds = b;
    syncLayer(self);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
void setBoundsOrigin(rt::Id self, rt::Sel, NSPoint p)
{
    setBounds(self, {}, NSRect{p, data(self).bounds.size});
}
void setBoundsSize(rt::Id self, rt::Sel, NSSize s)
{
    setBounds(self, {}, NSRect{data(self).bounds.origin, s});
}

Obj subviews(rt::Id self, rt::Sel)
{
    return array(data(self).subviews);
}

void removeFromSuperview(rt::Id self, rt::Sel)
{
    Obj super = data(self).superview.lock();
    if (!super)
        return;
    Obj keep(self); // released after everything else let go of it
    // Marks the area while the frame and the superview link can still name it.
    rt::send(super, "setNeedsDisplayInRect:"_sel, data(self).frame);
    rt::send(self, "viewWillMoveToSuperview:"_sel, nullptr);
    // The window hooks run while the view is still in its superview's list, so they can still look
    // up the tree.
    if (data(self).window.lock())
        moveTreeToWindow(self, nullptr);
    std::erase_if(data(super).subviews, [self](const Obj &v) { return v.get() == self; });
    data(self).superview.reset();
    // Clears the next responder only if it is the old superview; one set by hand stays.
    if (g_next(self).lock().get() == super.get())
        g_next(self).reset();
    rt::send(self, "viewDidMoveToSuperview"_sel);
}

// Inserts a view at an index, taking it out of its old place first. Nil and the view itself are
// ignored. The hooks run in pairs around the change: will move before the links are set, did move
// after links and window are in place.
void addSubviewAt(rt::Id self, rt::Id view, size_t index)
{
    if (!view || view == self)
        return;
    // The old superview's list may hold the last strong reference, which the next line drops.
    Obj held(view);
    rt::send(view, "removeFromSuperview"_sel);
    rt::send(view, "viewWillMoveToSuperview:"_sel, self);
    auto &list = data(self).subviews;
    // The index is clamped against the list as it is now, since the removal above may have
    // shortened this very list.
    list.insert(list.begin() + long(std::min(index, list.size())), held);
    data(view).superview = self;
    // Stores the superview as next responder; viewNextResponder recognises it and does not count
    // it as set by hand.
    g_next(view) = self;
    Obj w = data(self).window.lock();
    // Without a window nothing needs moving, as the removal above already took the subtree out of
    // any earlier one.
    if (w)
        moveTreeToWindow(view, w);
    rt::send(view, "viewDidMoveToSuperview"_sel);
    // Comes after the window is set, so that the window hears of the mark.
    rt::send(view, "setNeedsDisplay:"_sel, true);
}

void addSubview(rt::Id self, rt::Sel, rt::Id view)
{
    // The largest index is clamped to the list's size, so the view is appended.
    addSubviewAt(self, view, SIZE_MAX);
}
// positioned: 1 above, -1 below the other view (or all subviews when it is nil).
void addSubviewPositioned(rt::Id self, rt::Sel, rt::Id view, std::int64_t place, rt::Id other)
{
    const auto &list = data(self).subviews;
    // This position stands when the other view is nil or not a subview here. For a new view and A,
    // B, C, above B gives 2 and below B gives 1.
    size_t at = place < 0 ? 0 : list.size();
    for (size_t i = 0; other && i < list.size(); ++i)
        if (list[i].get() == other)
            at = place < 0 ? i : i + 1;
    addSubviewAt(self, view, at);
}

// Walks up from the view itself, so a view counts as its own descendant; nil gives false.
bool isDescendantOf(rt::Id self, rt::Sel, rt::Id other)
{
    for (Obj v(self); v; v = data(v).superview.lock())
        if (v.get() == other)
            return true;
    return false;
}

// Empty defaults for the hooks, so callers can send them without asking whether a subclass has its
// own.
void noArgument(rt::Id, rt::Sel)
{}
void oneArgument(rt::Id, rt::Sel, rt::Id)
{}
void drawRect(rt::Id, rt::Sel, NSRect)
{}

void setHidden(rt::Id self, rt::Sel, bool h)
{
    if (data(self).hidden == h)
        return;
    data(self).hidden = h;
    // Marks the superview rather than the view, since what lies behind has to be repainted when
    // the view disappears.
    if (Obj super = data(self).superview.lock())
        rt::send(super, "setNeedsDisplayInRect:"_sel, data(self).frame);
}
bool hiddenOrAncestor(rt::Id self, rt::Sel)
{
    // Sends isHidden to the view and each ancestor, so an override of it counts here as well.
    for (Obj v(self); v; v = data(v).superview.lock())
        if (rt::send<bool>(v, "isHidden"_sel))
            return true;
    return false;
}

// The responder after a view: its view controller, else its superview, unless one was set.
rt::Value viewNextResponder(rt::Id self, rt::Sel)
{
    // A stored responder equal to the superview is what addSubviewAt leaves behind, so it is
    // passed over and the view controller can come first.
    if (Obj explicitNext = g_next(self).lock();
        explicitNext && explicitNext.get() != data(self).superview.lock().get())
        return rt::Value(explicitNext);
    if (Obj vc = data(self).viewController.lock())
        return rt::Value(vc);
    if (Obj super = data(self).superview.lock())
        return rt::Value(super);
    if (Obj w = data(self).window.lock()) // the window's frame view answers its window
        return rt::Value(w);
    return {};
}

// Layers
rt::Value layer(rt::Id self, rt::Sel)
{
    return rt::Value(data(self).layer);
}
void setLayer(rt::Id self, rt::Sel, rt::Id layer)
{
    data(self).layer = Obj(layer);
    if (layer) {
        // The view becomes the layer's delegate, and the layer takes over the view's geometry at
        // once. A nil layer just drops the old one.
        rt::send(layer, "setDelegate:"_sel, self);
        syncLayer(self);
    }
}
Obj makeBackingLayer(rt::Id, rt::Sel)
{
    return rt::send<Obj>(requireClass("CALayer"), "layer"_sel);
}
void setWantsLayer(rt::Id self, rt::Sel, bool wants)
{
    data(self).wantsLayer = wants;
    // Makes a layer when there is none yet. makeBackingLayer is a message, so a subclass can
    // supply its own kind.
    if (wants && !data(self).layer)
        rt::send(self, "setLayer:"_sel, rt::send<Obj>(self, "makeBackingLayer"_sel).get());
}

// Conversion
NSPoint convertPoint(rt::Id self, NSPoint p, rt::Id other, bool to)
{
    // Both directions pass through base coordinates; a nil view stands for the base itself,
    // through the identity. With this view offset by 10, 10 and the other by 30, 0, converting 5,
    // 5 to the other goes to 15, 15 in the base and then to -15, 15.
    const QTransform mine = toBase(self);
    const QTransform theirs = other ? toBase(other) : QTransform();
    const QPointF in(p.x, p.y);
    const QPointF out = to ? theirs.inverted().map(mine.map(in)) : mine.inverted().map(theirs.map(in));
    return {out.x(), out.y()};
}
NSRect convertRect(rt::Id self, NSRect r, rt::Id other, bool to)
{
    const QTransform mine = toBase(self);
    const QTransform theirs = other ? toBase(other) : QTransform();
    return to ? mapRect(theirs.inverted(), mapRect(mine, r)) : mapRect(mine.inverted(), mapRect(theirs, r));
}
NSPoint convertPointTo(rt::Id self, rt::Sel, NSPoint p, rt::Id v)
{
    return convertPoint(self, p, v, true);
}
NSPoint convertPointFrom(rt::Id self, rt::Sel, NSPoint p, rt::Id v)
{
    return convertPoint(self, p, v, false);
}
NSRect convertRectTo(rt::Id self, rt::Sel, NSRect r, rt::Id v)
{
    return convertRect(self, r, v, true);
}
NSRect convertRectFrom(rt::Id self, rt::Sel, NSRect r, rt::Id v)
{
    return convertRect(self, r, v, false);
}
NSRect visibleRect(rt::Id self, rt::Sel)
{
    return visibleRectOf(self);
}

// Display
void setNeedsDisplayInRect(rt::Id self, rt::Sel, NSRect r)
{
    ViewData &d = data(self);
    // Clipped to the bounds, so a rectangle wholly outside leaves no mark and does not wake the
    // window.
    const NSRect part = NSIntersectionRect(r, d.bounds);
    if (NSIsEmptyRect(part))
        return;
    // Marks merge into one covering rectangle: 10 by 10 at 0, 0 and again at 20, 0 become 30 by
    // 10. Without a current mark the old rectangle is replaced, not joined.
    d.dirty = d.needsDisplay ? NSUnionRect(d.dirty, part) : part;
    d.needsDisplay = true;
    if (Obj w = d.window.lock())
        windowNeedsDisplay(w);
}
void setNeedsDisplay(rt::Id self, rt::Sel, bool flag)
{
    if (flag) {
        setNeedsDisplayInRect(self, {}, data(self).bounds);
    } else {
        // Cancels this view's own mark; subviews keep theirs.
        data(self).needsDisplay = false;
        data(self).dirty = NSZeroRect;
    }
}

void displayRectM(rt::Id self, rt::Sel, NSRect r)
{
    Obj w = data(self).window.lock();
    if (!w)
        return;
    // Clipped in the view's own coordinates, then mapped, because displayWindow works in the base
    // space shared by the tree.
    const NSRect base = mapRect(toBase(self), NSIntersectionRect(r, data(self).bounds));
    displayWindow(w, false, &base);
}
void display(rt::Id self, rt::Sel)
{
    displayRectM(self, {}, data(self).bounds);
    // The subviews' marks go too, as they were drawn in the same pass.
    clearNeedsDisplay(self);
}
void displayIfNeeded(rt::Id self, rt::Sel)
{
    // Every mark in the subtree, drawn in one pass over their union.
    NSRect base;
    // A std::function rather than a plain lambda, since it has to call itself for the subviews.
    std::function<void(rt::Id)> collect = [&](rt::Id v) {
        // Each dirty rectangle is in its own view's coordinates, so it is mapped to the base
        // before the union.
        if (data(v).needsDisplay)
            base = NSUnionRect(base, mapRect(toBase(v), data(v).dirty));
        for (const Obj &s : data(v).subviews)
            collect(s);
    };
    collect(self);
    if (Obj w = data(self).window.lock(); w && !NSIsEmptyRect(base))
        displayWindow(w, false, &base);
    clearNeedsDisplay(self);
}

rt::Value bitmapForCaching(rt::Id self, rt::Sel, NSRect r)
{
    // Rounds up so a partial pixel is still covered: 100.5 by 40 gives 201 by 80 pixels at scale 2
    // and 101 by 40 at scale 1, which is used outside a window.
    const double scale = data(self).window.lock() ? screenBackingScale() : 1.0;
    const std::int64_t w = std::int64_t(std::ceil(r.size.width * scale)),
                       h = std::int64_t(std::ceil(r.size.height * scale));
    if (w <= 0 || h <= 0)
        return {};
    // The last bitmap comes back, cleared as a new one, while its size holds and no one else holds
    // it or its pixels: a window-sized buffer is then not allocated afresh for every render.
    ViewData &d = data(self);
    if (rt::isUniquelyReferenced(d.cachingBitmap)) {
        const std::shared_ptr<PixelBuffer> pixels = bitmapPixels(d.cachingBitmap);
        // Two owners are expected, the bitmap and the local pointer here; a third means someone
        // else still uses the pixels.
        if (pixels && pixels.use_count() == 2 && pixels->layout().width == w &&
            pixels->layout().height == h) {
            std::memset(pixels->data(), 0, size_t(pixels->byteCount()));
            // The same pixel count can come from different sizes, such as widths 100.5 and 101 at
            // scale 1, so the size is set again.
            rt::send(d.cachingBitmap, "setSize:"_sel, r.size);
            return d.cachingBitmap;
        }
    }
    unsigned char **planes = nullptr;
    Obj allocated = rt::send<Obj>(requireClass("NSBitmapImageRep"), "alloc"_sel);
    // The null planes make the bitmap allocate its own memory, and the zeros at the end let it
    // work out its row and pixel sizes: 8 bits for each of 4 samples, alpha included.
    const rt::Value args[] = {
        rt::Value(planes), w, h, 8, 4, true, false, rt::Value(str(NSDeviceRGBColorSpace)), 0, 0};
    Obj rep = rt::sendArgs<Obj>(
        allocated,
        rt::sel("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:"
                "hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"),
        rt::Args(args));
    if (rep)
        rt::send(rep, "setSize:"_sel, r.size);
    d.cachingBitmap = rep;
    return rep;
}

// Draws the view and its subviews for the rectangle into the bitmap, the rectangle filling it.
void cacheDisplay(rt::Id self, rt::Sel, NSRect r, rt::Id rep)
{
    Obj gc = rt::send<Obj>(requireClass("NSGraphicsContext"), "graphicsContextWithBitmapImageRep:"_sel, rep);
    // Returns before the graphics state is saved, and keeps an empty rectangle from dividing the
    // scale below by zero.
    if (!gc || NSIsEmptyRect(r))
        return;
    Obj cg = rt::send<Obj>(gc, "CGContext"_sel);
    const NSSize repSize = rt::send<NSSize>(rep, "size"_sel);
    rt::Class *gcClass = requireClass("NSGraphicsContext");
    rt::send(gcClass, "saveGraphicsState"_sel);
    // The previous context comes back even when a view's drawing raises.
    struct Restore
    {
        rt::Class *gcClass;
        ~Restore() { rt::send(gcClass, "restoreGraphicsState"_sel); }
    } restore{gcClass};
    // Stretches the rectangle over the bitmap: 100 by 50 into 200 by 100 gives a scale of 2 both
    // ways.
    CGContextScaleCTM(cg, repSize.width / r.size.width, repSize.height / r.size.height);
    // The view's own space to the bitmap: the rectangle's corner at the bitmap's origin.
    const bool flipped = rt::send<bool>(self, "isFlipped"_sel);
    if (flipped) {
        // Turns y into height minus y, so with a height of 50 a point at 10 lands at 40 and the
        // top of a flipped view stays at the top.
        CGContextTranslateCTM(cg, 0, r.size.height);
        CGContextScaleCTM(cg, 1, -1);
    }
    CGContextTranslateCTM(cg, -r.origin.x, -r.origin.y);
    // The subtree is drawn as if this view had no superview: its own transform is undone here.
    const QTransform own = toSuperview(self);
    bool invertible = false;
    const QTransform back = own.inverted(&invertible);
    // A transform without an inverse cannot be undone, so the step is left out.
    if (invertible)
        CGContextConcatCTM(cg, {back.m11(), back.m12(), back.m21(), back.m22(), back.dx(), back.dy()});
    // The rectangle is given in the superview's space, to match the transform cancelled above.
    renderViewTree(self, cg, mapRect(own, r));
}

Obj description(rt::Id self, rt::Sel)
{
    const NSRect f = data(self).frame;
    return str(QStringLiteral("<%1: %2> %3")
                   .arg(QString::fromUtf8(rt::className(self).data(), qsizetype(rt::className(self).size())))
                   .arg(quintptr(self), 0, 16)
                   .arg(stringFromRect(f)));
}

// The view's table replaces nextResponder with its own lookup but inherits setNextResponder: from
// here.
HK_METHODS(kResponderMethods, rt::def<&nextResponder>("nextResponder"),
           rt::def<&setNextResponder>("setNextResponder:"), rt::def<&no>("acceptsFirstResponder"),
           rt::def<&yes>("becomeFirstResponder"), rt::def<&yes>("resignFirstResponder"))

HK_METHODS(kViewMethods, rt::def<&init>("init"), rt::def<&initWithFrame>("initWithFrame:"),
           getter<g_view, &ViewData::frame>("frame"), rt::def<&setFrame>("setFrame:"),
           rt::def<&setFrameOrigin>("setFrameOrigin:"), rt::def<&setFrameSize>("setFrameSize:"),
           getter<g_view, &ViewData::bounds>("bounds"), rt::def<&setBounds>("setBounds:"),
           rt::def<&setBoundsOrigin>("setBoundsOrigin:"), rt::def<&setBoundsSize>("setBoundsSize:"),
           getter<g_view, &ViewData::superview>("superview"), rt::def<&subviews>("subviews"),
           getter<g_view, &ViewData::window>("window"), rt::def<&addSubview>("addSubview:"),
           rt::def<&addSubviewPositioned>("addSubview:positioned:relativeTo:"),
           rt::def<&removeFromSuperview>("removeFromSuperview"), rt::def<&isDescendantOf>("isDescendantOf:"),
           rt::def<&oneArgument>("viewWillMoveToWindow:"), rt::def<&noArgument>("viewDidMoveToWindow"),
           rt::def<&oneArgument>("viewWillMoveToSuperview:"), rt::def<&noArgument>("viewDidMoveToSuperview"),
           rt::def<&drawRect>("drawRect:"), rt::def<&no>("isFlipped"), rt::def<&no>("isOpaque"),
           getter<g_view, &ViewData::hidden>("isHidden"), rt::def<&setHidden>("setHidden:"),
           rt::def<&hiddenOrAncestor>("isHiddenOrHasHiddenAncestor"),
           getter<g_view, &ViewData::identifier>("identifier"),
           copySetter<g_view, &ViewData::identifier>("setIdentifier:"), getter<g_view, &ViewData::tag>("tag"),
           setter<g_view, &ViewData::tag>("setTag:"),
           getter<g_view, &ViewData::postsFrameChanged>("postsFrameChangedNotifications"),
           setter<g_view, &ViewData::postsFrameChanged>("setPostsFrameChangedNotifications:"),
           rt::def<&viewNextResponder>("nextResponder"), rt::def<&layer>("layer"),
           rt::def<&setLayer>("setLayer:"), getter<g_view, &ViewData::wantsLayer>("wantsLayer"),
           rt::def<&setWantsLayer>("setWantsLayer:"), rt::def<&makeBackingLayer>("makeBackingLayer"),
           rt::def<&convertPointTo>("convertPoint:toView:"),
           rt::def<&convertPointFrom>("convertPoint:fromView:"),
           rt::def<&convertRectTo>("convertRect:toView:"), rt::def<&convertRectFrom>("convertRect:fromView:"),
           rt::def<&visibleRect>("visibleRect"), getter<g_view, &ViewData::needsDisplay>("needsDisplay"),
           rt::def<&setNeedsDisplay>("setNeedsDisplay:"),
           rt::def<&setNeedsDisplayInRect>("setNeedsDisplayInRect:"), rt::def<&display>("display"),
           rt::def<&displayIfNeeded>("displayIfNeeded"), rt::def<&displayRectM>("displayRect:"),
           rt::def<&bitmapForCaching>("bitmapImageRepForCachingDisplayInRect:"),
           rt::def<&cacheDisplay>("cacheDisplayInRect:toBitmapImageRep:"),
           rt::def<&description>("description"))

} // namespace

void registerResponderClasses()
{
    g_responderClass = rt::ClassBuilder("NSResponder", rt::rootClass())
                           .ivar<rt::Weak<rt::Object>>("_hkNextResponder")
                           .methods(kResponderMethods())
                           .registerClass();
    g_next.bind(g_responderClass, "_hkNextResponder");
}

void registerViewClasses()
{
    // Reads g_responderClass, so registerResponderClasses has to run first.
    g_viewClass = rt::ClassBuilder("NSView", g_responderClass)
                      .ivar<ViewData>("_hkView")
                      .methods(kViewMethods())
                      .registerClass();
    g_view.bind(g_viewClass, "_hkView");
}

// Gives null for an object that is not a view.
ViewData *viewData(rt::Id view)
{
    return g_view.find(view);
}
bool isView(rt::Id object)
{
    return g_view.find(object) != nullptr;
}

// Clears the marks of the whole subtree; an object that is not a view is ignored.
void clearNeedsDisplay(rt::Id view)
{
    ViewData *d = viewData(view);
    if (!d)
        return;
    d->needsDisplay = false;
    d->dirty = NSZeroRect;
    for (const Obj &s : d->subviews)
        clearNeedsDisplay(s);
}

// Sets the window for a view and everything below it; null means leaving. A view is told before
// its subviews move and again after they have all moved.
void moveTreeToWindow(rt::Id view, rt::Id window)
{
    ViewData *d = viewData(view);
    if (!d)
        return;
    rt::send(view, "viewWillMoveToWindow:"_sel, window);
    d->window = window;
    // Works on a copy, because the hooks may add or remove subviews during the loop; the copy also
    // keeps them alive.
    const std::vector<Obj> subs = d->subviews;
    for (const Obj &s : subs)
        moveTreeToWindow(s, window);
    rt::send(view, "viewDidMoveToWindow"_sel);
}

} // namespace hk
