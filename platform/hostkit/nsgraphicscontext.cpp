// NSGraphicsContext: the drawing destination of the current thread (a CGContext and whether its
// user space is flipped), the per-thread stack that +saveGraphicsState / +restoreGraphicsState
// keep, and the fill functions that draw with it.

#include "accessors.h"
#include "colordata.h"
#include "contextdata.h"
#include "drawing.h"

namespace hk {

std::shared_ptr<PixelBuffer> bitmapPixels(rt::Id rep);
double bitmapScale(rt::Id rep);

namespace {

// Compositing is only stored here and read back by currentCompositing when a rectangle is filled,
// while antialias and interpolation are also handed to the CGContext when they are set.
struct GraphicsContextData
{
    Obj cg;
    bool flipped = false;
    std::int64_t compositing = 2; // source over
    std::int64_t interpolation = 0;
    bool antialias = true;
};

IvarSlot<GraphicsContextData> g_gc;
// Filled in by registerGraphicsClasses. Until then make has no class to instantiate.
rt::Class *g_gcClass = nullptr;

// An owning reference, so the context stays alive while it is current even if its creator lets go
// of it.
thread_local Obj t_current;
// Can hold empty entries: a save made with no current context pushes one, so that the matching
// restore returns to having none.
thread_local std::vector<Obj> t_saved;

// Returns an empty reference when there is no CGContext, so withBitmapImageRep can pass on the
// result of makeContext without testing it first.
Obj make(Obj cg, bool flipped)
{
    if (!cg)
        return {};
    Obj o = rt::createInstance(g_gcClass);
    g_gc(o).cg = std::move(cg);
    g_gc(o).flipped = flipped;
    return o;
}

rt::Value currentContext(rt::Class *, rt::Sel)
{
    return t_current ? rt::Value(t_current) : rt::Value();
}
// Replaces the current context without touching the stack. Code that wants the old one back has to
// call the class method saveGraphicsState first.
void setCurrentContext(rt::Class *, rt::Sel, rt::Id context)
{
    t_current = Obj(context);
}

// Saves two things together: which context is current, and that context's own graphics state.
void classSave(rt::Class *, rt::Sel)
{
    t_saved.push_back(t_current);
    if (t_current)
        CGContextSaveGState(g_gc(t_current).cg);
}

// Undoes the matching save on the context recorded there, not on the one current now. With A
// current, save, set B, then restore: A is current again and A's state is popped, while B's state
// stays as it is.
void classRestore(rt::Class *, rt::Sel)
{
    // A restore without a matching save changes nothing.
    if (t_saved.empty())
        return;
    // The entry has to be moved out first, because pop_back destroys it.
    Obj previous = std::move(t_saved.back());
    t_saved.pop_back();
    t_current = previous;
    if (previous)
        CGContextRestoreGState(g_gc(previous).cg);
}

// The new context draws into the representation's own pixel buffer, scaled by its points-to-pixels
// factor and unflipped. A representation without pixels gives nil.
rt::Value withBitmapImageRep(rt::Class *, rt::Sel, rt::Id rep)
{
    std::shared_ptr<PixelBuffer> pixels = bitmapPixels(rep);
    if (!pixels)
        return {};
    return make(makeContext(pixelSurface(pixels), bitmapScale(rep)), false);
}

// Serves both the CGContext and the GraphicsPort selector. The argument is an arbitrary object
// here, so it is tested with isContext, and anything else gives nil.
rt::Value withCGContext(rt::Class *, rt::Sel, rt::Id cg, bool flipped)
{
    return isContext(cg) ? rt::Value(make(Obj(cg), flipped)) : rt::Value();
}

bool currentDrawingToScreen(rt::Class *, rt::Sel)
{
    return true;
}

// The same object the CGContext getter returns, as a plain pointer without ownership. It is valid
// only as long as something, such as this object, holds the context.
void *graphicsPort(rt::Id self, rt::Sel)
{
    return g_gc(self).cg.get();
}
// Unlike the class method of the same selector, this saves only the state of this one CGContext
// and leaves the current context and the thread's stack alone.
void save(rt::Id self, rt::Sel)
{
    CGContextSaveGState(g_gc(self).cg);
}
void restore(rt::Id self, rt::Sel)
{
    CGContextRestoreGState(g_gc(self).cg);
}
void setShouldAntialias(rt::Id self, rt::Sel, bool on)
{
    g_gc(self).antialias = on;
    CGContextSetShouldAntialias(g_gc(self).cg, on);
}
void setImageInterpolation(rt::Id self, rt::Sel, std::int64_t v)
{
    g_gc(self).interpolation = v;
    // The platform's NSImageInterpolation numbers: 0 default, 1 none, 2 low, 3 high, 4 medium.
    CGContextSetInterpolationQuality(g_gc(self).cg, CGInterpolationQuality(v));
}
void flushGraphics(rt::Id, rt::Sel)
{} // drawing reaches the pixels at once
bool isDrawingToScreen(rt::Id, rt::Sel)
{
    return true;
}

HK_METHODS(kMethods, getter<g_gc, &GraphicsContextData::cg>("CGContext"),
           rt::def<&graphicsPort>("graphicsPort"), getter<g_gc, &GraphicsContextData::flipped>("isFlipped"),
           rt::def<&save>("saveGraphicsState"), rt::def<&restore>("restoreGraphicsState"),
           getter<g_gc, &GraphicsContextData::antialias>("shouldAntialias"),
           rt::def<&setShouldAntialias>("setShouldAntialias:"),
           getter<g_gc, &GraphicsContextData::interpolation>("imageInterpolation"),
           rt::def<&setImageInterpolation>("setImageInterpolation:"),
           getter<g_gc, &GraphicsContextData::compositing>("compositingOperation"),
           setter<g_gc, &GraphicsContextData::compositing>("setCompositingOperation:"),
           rt::def<&flushGraphics>("flushGraphics"), rt::def<&isDrawingToScreen>("isDrawingToScreen"))
HK_METHODS(kClassMethods, rt::def<&currentContext>("currentContext"),
           rt::def<&setCurrentContext>("setCurrentContext:"), rt::def<&classSave>("saveGraphicsState"),
           rt::def<&classRestore>("restoreGraphicsState"),
           rt::def<&withBitmapImageRep>("graphicsContextWithBitmapImageRep:"),
           rt::def<&withCGContext>("graphicsContextWithCGContext:flipped:"),
           rt::def<&withCGContext>("graphicsContextWithGraphicsPort:flipped:"),
           rt::def<&currentDrawingToScreen>("currentContextDrawingToScreen"))

rt::Id currentCG()
{
    return t_current ? g_gc(t_current).cg.get() : nullptr;
}

// Takes its colour from the CGContext's fill colour, so whatever setCurrentContextColor set last
// is what gets painted. The operation goes to this one painter only and is not stored. Without a
// current context nothing is drawn.
void fillWithOperation(NSRect rect, int operation)
{
    rt::Id cg = currentCG();
    if (!cg)
        return;
    const QPainter::CompositionMode mode = compositionFor(operation);
    const QColor color = targetColor(cg, fillColor(cg));
    paintInUserSpace(cg, [&](QPainter &p) {
        p.setCompositionMode(mode);
        fillRectInRows(p, QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height), color);
    });
}

} // namespace

void registerGraphicsContextClass();
void registerGraphicsColorClass();
void registerGraphicsImageClass();
void registerGraphicsPathClass();

void registerGraphicsClasses()
{
    registerGraphicsColorClass();
    registerGraphicsImageClass();
    registerGraphicsPathClass();
    registerGraphicsContextClass();
    g_gcClass = rt::ClassBuilder("NSGraphicsContext", rt::rootClass())
                    .ivar<GraphicsContextData>("_hkGraphicsContext")
                    .methods(kMethods())
                    .classMethods(kClassMethods())
                    .registerClass();
    // Binding needs the registered class and the same ivar name as given to the builder. Every
    // g_gc access depends on it.
    g_gc.bind(g_gcClass, "_hkGraphicsContext");
}

// A single CGColor serves both fill and stroke. Without a current context the call has no effect,
// and the colour is not remembered for a later one.
void setCurrentContextColor(const ColorData &color, bool fill, bool stroke)
{
    rt::Id cg = currentCG();
    if (!cg)
        return;
    Obj c = makeCGColorFrom(color);
    if (fill)
        CGContextSetFillColorWithColor(cg, c);
    if (stroke)
        CGContextSetStrokeColorWithColor(cg, c);
}

rt::Ref<rt::Object> currentGraphicsContext()
{
    return t_current;
}
// Owns what it returns, so callers can go on using the context even if the current one changes
// meanwhile.
rt::Ref<rt::Object> currentCGContext()
{
    return Obj(currentCG());
}
rt::Ref<rt::Object> graphicsContextFor(CGContextRef context, bool flipped)
{
    // make instantiates g_gcClass, so the classes have to be registered before it runs.
    ensureRegistered();
    return isContext(context) ? make(Obj(context), flipped) : Obj();
}

bool currentContextFlipped()
{
    return t_current && g_gc(t_current).flipped;
}
// Falls back to 2, the same default a new GraphicsContextData starts with.
std::int64_t currentCompositing()
{
    return t_current ? g_gc(t_current).compositing : 2;
}

} // namespace hk

using namespace hk;

// Uses the operation stored on the current context, whereas NSRectFillUsingOperation ignores it in
// favour of its argument.
void NSRectFill(NSRect rect)
{
    fillWithOperation(rect, int(currentCompositing()));
}
void NSRectFillUsingOperation(NSRect rect, int operation)
{
    fillWithOperation(rect, operation);
}

void NSFrameRectWithWidth(NSRect rect, double width)
{
    // The frame lies inside the rectangle: four fills along its edges.
    const double w = std::min(width, rect.size.width / 2), h = std::min(width, rect.size.height / 2);
    // The side strips leave out the corners, so no area is painted twice, which would show with a
    // translucent colour. For a 10 by 4 rectangle and width 1, the strips are 10 by 1 at y and y +
    // 3, and 1 by 2 from y + 1. With width 3, h is capped at 2, so the two horizontal strips cover
    // everything and the sides have height 0.
    const double x = rect.origin.x, y = rect.origin.y, W = rect.size.width, H = rect.size.height;
    NSRectFill(NSMakeRect(x, y, W, h));
    NSRectFill(NSMakeRect(x, y + H - h, W, h));
    NSRectFill(NSMakeRect(x, y + h, w, H - 2 * h));
    NSRectFill(NSMakeRect(x + W - w, y + h, w, H - 2 * h));
}
void NSFrameRect(NSRect rect)
{
    NSFrameRectWithWidth(rect, 1.0);
}

// The clip is part of the graphics state: it stays in force until a state saved before this call
// is restored.
void NSRectClip(NSRect rect)
{
    if (rt::Id cg = currentCGContext().get())
        CGContextClipToRect(cg, rect);
}

void NSEraseRect(NSRect rect)
{
    if (rt::Id cg = currentCGContext().get()) {
        // Saving and restoring around the fill keeps the caller's fill colour, which would
        // otherwise be left white.
        CGContextSaveGState(cg);
        CGContextSetGrayFillColor(cg, 1, 1);
        CGContextFillRect(cg, rect);
        CGContextRestoreGState(cg);
    }
}
