// Coordinates between views and the drawing of view trees. A view's bounds map to its superview's
// space through its frame; a flipped view (or a view in a flipped superview) mirrors y. The
// frame view of a window has no superview: its frame is in the window's base space (origin at the
// bottom left of the window).

#include "drawing.h"
#include "viewdata.h"

namespace hk {

namespace {

bool flippedView(rt::Id view)
{
    return view && rt::send<bool>(view, "isFlipped"_sel);
}

} // namespace

NSRect mapRect(const QTransform &t, const NSRect &r)
{
    const QRectF m = t.mapRect(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
    return NSMakeRect(m.x(), m.y(), m.width(), m.height());
}

QTransform toSuperview(rt::Id view)
{
    const ViewData *d = viewData(view);
    if (!d)
        return {};
    const Obj super = d->superview.lock();
    const double sx = d->bounds.size.width > 0 ? d->frame.size.width / d->bounds.size.width : 1;
    const double sy = d->bounds.size.height > 0 ? d->frame.size.height / d->bounds.size.height : 1;
    const bool mirror = flippedView(view) != flippedView(super);
    // x' = frame.x + (x - bounds.x) * sx; y' likewise, or mirrored within the frame.
    if (!mirror)
        return QTransform(sx, 0, 0, sy, d->frame.origin.x - d->bounds.origin.x * sx,
                          d->frame.origin.y - d->bounds.origin.y * sy);
    return QTransform(sx, 0, 0, -sy, d->frame.origin.x - d->bounds.origin.x * sx,
                      d->frame.origin.y + d->frame.size.height + d->bounds.origin.y * sy);
}

QTransform toBase(rt::Id view)
{
    QTransform t;
    for (Obj v(view); v; v = viewData(v)->superview.lock())
        t = t * toSuperview(v);
    return t;
}

rt::Id rootOf(rt::Id view)
{
    Obj v(view);
    while (v) {
        Obj up = viewData(v)->superview.lock();
        if (!up)
            break;
        v = up;
    }
    return v.get();
}

// The part not clipped by the view's ancestors, in its own space; zero when hidden or clipped away.
NSRect visibleRectOf(rt::Id view)
{
    const ViewData *d = viewData(view);
    if (!d || rt::send<bool>(view, "isHiddenOrHasHiddenAncestor"_sel))
        return NSZeroRect;
    NSRect r = d->bounds;
    QTransform toHere; // from the current ancestor's space back to the view's
    QTransform up;
    Obj v(view);
    while (true) {
        up = up * toSuperview(v);
        Obj super = viewData(v)->superview.lock();
        if (!super)
            break;
        const NSRect inSuper = mapRect(up, r);
        const NSRect clipped = NSIntersectionRect(inSuper, viewData(super)->bounds);
        if (NSIsEmptyRect(clipped))
            return NSZeroRect;
        r = mapRect(up.inverted(), clipped);
        v = super;
    }
    return NSIsEmptyRect(r) ? NSZeroRect : r;
}

void renderViewTree(rt::Id view, rt::Id cg, const NSRect &dirtyInParent)
{
    ViewData *d = viewData(view);
    if (!d || rt::send<bool>(view, "isHidden"_sel))
        return;
    const QTransform t = toSuperview(view);
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    if (!invertible)
        return;
    const NSRect dirty = NSIntersectionRect(mapRect(back, dirtyInParent), d->bounds);
    if (NSIsEmptyRect(dirty))
        return;
    const bool flipped = flippedView(view);
    rt::Class *gcClass = requireClass("NSGraphicsContext");
    // Whatever a view's drawing leaves behind (unbalanced saves, a changed current context, an
    // exception), the next view starts from the state it would have had.
    struct Scope
    {
        rt::Id cg;
        rt::Class *gcClass;
        std::size_t depth;
        Obj previous;
        ~Scope()
        {
            rt::send(gcClass, "setCurrentContext:"_sel, previous.get());
            restoreStateDepth(cg, depth);
        }
    } scope{cg, gcClass, stateDepth(cg), rt::send<Obj>(gcClass, "currentContext"_sel)};
    CGContextSaveGState(cg);
    CGContextConcatCTM(cg, {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()});
    CGContextClipToRect(cg, d->bounds);

    const Obj context = graphicsContextFor(cg, flipped);
    rt::send(gcClass, "setCurrentContext:"_sel, context.get());
    const Obj layer = d->layer;
    // The layer's background and contents under the view's drawing, its sublayers above it.
    if (layer)
        renderLayerParts(layer, cg, flipped, LayerBackground | LayerContents);
    const std::size_t beforeDrawing = stateDepth(cg);
    CGContextSaveGState(cg);
    rt::send(view, "drawRect:"_sel, dirty);
    restoreStateDepth(cg, beforeDrawing);
    rt::send(gcClass, "setCurrentContext:"_sel, context.get());
    if (layer)
        renderLayerParts(layer, cg, flipped, LayerSublayers | LayerBorder);

    const std::vector<Obj> subs = d->subviews;
    for (const Obj &s : subs)
        renderViewTree(s, cg, dirty);
}

} // namespace hk
