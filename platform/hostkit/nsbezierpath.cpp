// NSBezierPath: a path in user space with its own line width and winding rule, drawn with the
// current graphics context.

#include "accessors.h"
#include "contextdata.h"
#include "drawing.h"

namespace hk {

// Builds vector paths in a QPainterPath held by each object, and strokes, fills or clips with them
// in the current graphics context. Construction methods only change the stored path; nothing
// reaches the context until a drawing or clipping call replays it there. Stroking and filling
// share drawWith, which the class-level line and rectangle stroking also use with short-lived
// paths. The default line width is one value shared by all paths and is looked up when needed.
// registerBezierPathClass has to run before paths are created.
void addArcToPath(QPainterPath &p, double x, double y, double radius, double start, double end,
                  bool clockwise);

namespace {

struct BezierData
{
    QPainterPath path;
    double lineWidth = -1;        // the class default until set
    std::int64_t windingRule = 0; // 0 non-zero, 1 even-odd
};

IvarSlot<BezierData> g_bezier;
rt::Class *g_bezierClass = nullptr;
double g_defaultLineWidth = 1.0;

BezierData &data(rt::Id self)
{
    return g_bezier(self);
}
// A negative stored width means none was set. The default is read at each use, so changing it also
// affects existing paths that have no width of their own.
double widthOf(const BezierData &d)
{
    return d.lineWidth < 0 ? g_defaultLineWidth : d.lineWidth;
}
QRectF qrect(const NSRect &r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// Creates an instance of the receiving class, so subclasses get their own type from the factory
// methods; a null class falls back to NSBezierPath.
Obj make(rt::Class *cls, const QPainterPath &p = {})
{
    Obj o = rt::createInstance(cls ? cls : g_bezierClass);
    data(o).path = p;
    return o;
}

Obj bezierPath(rt::Class *self, rt::Sel)
{
    return make(self);
}
Obj withRect(rt::Class *self, rt::Sel, NSRect r)
{
    QPainterPath p;
    p.addRect(qrect(r));
    return make(self, p);
}
Obj withOval(rt::Class *self, rt::Sel, NSRect r)
{
    QPainterPath p;
    p.addEllipse(qrect(r));
    return make(self, p);
}
Obj withRoundedRect(rt::Class *self, rt::Sel, NSRect r, double rx, double ry)
{
    QPainterPath p;
    // Each radius is limited to half its side. For a 40 by 20 rectangle, radii of 30 become 20 and
    // 10.
    p.addRoundedRect(qrect(r), std::clamp(rx, 0.0, r.size.width / 2), std::clamp(ry, 0.0, r.size.height / 2));
    return make(self, p);
}

// Does nothing without a current context or with an empty path, which for QPainterPath includes a
// lone moveTo. If both flags were set, stroke would win.
void drawWith(const BezierData &d, bool fill, bool stroke)
{
    Obj cg = currentCGContext();
    if (!cg || d.path.isEmpty())
        return;
    // Saving and restoring keeps this path's line width from leaking into later drawing by the
    // caller.
    CGContextSaveGState(cg);
    CGContextSetLineWidth(cg, widthOf(d));
    // Drops whatever path the context was building, so that only this object's path is drawn.
    CGContextBeginPath(cg);
    addPathToContext(cg, d.path);
    if (stroke)
        CGContextStrokePath(cg);
    else if (fill && d.windingRule == 1)
        CGContextEOFillPath(cg);
    else if (fill)
        CGContextFillPath(cg);
    CGContextRestoreGState(cg);
}

void moveTo(rt::Id self, rt::Sel, NSPoint p)
{
    data(self).path.moveTo(p.x, p.y);
}
void lineTo(rt::Id self, rt::Sel, NSPoint p)
{
    data(self).path.lineTo(p.x, p.y);
}
void curveTo(rt::Id self, rt::Sel, NSPoint p, NSPoint c1, NSPoint c2)
{
    // The end point comes first in the method's arguments but last in cubicTo.
    data(self).path.cubicTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
}
void closePath(rt::Id self, rt::Sel)
{
    data(self).path.closeSubpath();
}
void removeAllPoints(rt::Id self, rt::Sel)
{
    // Only the geometry is reset; line width and winding rule stay.
    data(self).path = QPainterPath();
}
void append(rt::Id self, rt::Sel, rt::Id other)
{
    // Takes over the other path's geometry but not its width or winding rule. An object that is
    // not a bezier path is ignored.
    if (const BezierData *o = g_bezier.find(other))
        data(self).path.addPath(o->path);
}
void appendRect(rt::Id self, rt::Sel, NSRect r)
{
    data(self).path.addRect(qrect(r));
}
void appendOval(rt::Id self, rt::Sel, NSRect r)
{
    data(self).path.addEllipse(qrect(r));
}
// Degrees, counter-clockwise unless clockwise, as the platform's arc appending takes them.
void appendArc(rt::Id self, rt::Sel, NSPoint c, double radius, double start, double end, bool clockwise)
{
    // addArcToPath works in radians, so 90 degrees is passed as pi/2.
    addArcToPath(data(self).path, c.x, c.y, radius, start * M_PI / 180, end * M_PI / 180, clockwise);
}
double lineWidth(rt::Id self, rt::Sel)
{
    return widthOf(data(self));
}
void stroke(rt::Id self, rt::Sel)
{
    drawWith(data(self), false, true);
}
void fill(rt::Id self, rt::Sel)
{
    drawWith(data(self), true, false);
}
// Unlike drawWith this does not save and restore the graphics state: the narrowed clip has to
// outlast the call, and the caller ends it by restoring its own saved state.
void addClip(rt::Id self, rt::Sel)
{
    Obj cg = currentCGContext();
    if (!cg)
        return;
    CGContextBeginPath(cg);
    addPathToContext(cg, data(self).path);
    if (data(self).windingRule == 1)
        CGContextEOClip(cg);
    else
        CGContextClip(cg);
}
NSRect bounds(rt::Id self, rt::Sel)
{
    // Covers the geometry alone; the line width adds nothing to the rectangle.
    const QRectF b = data(self).path.boundingRect();
    return NSMakeRect(b.x(), b.y(), b.width(), b.height());
}
bool isEmpty(rt::Id self, rt::Sel)
{
    return data(self).path.isEmpty();
}
std::int64_t elementCount(rt::Id self, rt::Sel)
{
    return data(self).path.elementCount();
}
bool containsPoint(rt::Id self, rt::Sel, NSPoint p)
{
    return data(self).path.contains(QPointF(p.x, p.y));
}
Obj copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    Obj o = make(rt::classOf(self));
    // Carries over width and winding rule as well as the path. An unset width stays unset, so the
    // copy keeps following the default.
    data(o) = data(self);
    return o;
}

void fillRectC(rt::Class *, rt::Sel, NSRect r)
{
    NSRectFill(r);
}
void strokeRectC(rt::Class *self, rt::Sel, NSRect r)
{
    // The temporary path has no width of its own, so the default applies. It lives until drawWith
    // returns, which keeps the reference to its data valid.
    drawWith(g_bezier(withRect(self, {}, r)), false, true);
}
void clipRectC(rt::Class *, rt::Sel, NSRect r)
{
    NSRectClip(r);
}
void strokeLineC(rt::Class *self, rt::Sel, NSPoint a, NSPoint b)
{
    Obj o = make(self);
    data(o).path.moveTo(a.x, a.y);
    data(o).path.lineTo(b.x, b.y);
    drawWith(data(o), false, true);
}
void setDefaultLineWidth(rt::Class *, rt::Sel, double w)
{
    g_defaultLineWidth = w;
}
double defaultLineWidth(rt::Class *, rt::Sel)
{
    return g_defaultLineWidth;
}

// lineWidth has its own function instead of a generated getter, so that the negative marker for an
// unset width is never handed to callers.
HK_METHODS(kMethods, rt::def<&moveTo>("moveToPoint:"), rt::def<&lineTo>("lineToPoint:"),
           rt::def<&curveTo>("curveToPoint:controlPoint1:controlPoint2:"), rt::def<&closePath>("closePath"),
           rt::def<&removeAllPoints>("removeAllPoints"), rt::def<&append>("appendBezierPath:"),
           rt::def<&appendRect>("appendBezierPathWithRect:"),
           rt::def<&appendOval>("appendBezierPathWithOvalInRect:"),
           rt::def<&appendArc>("appendBezierPathWithArcWithCenter:radius:startAngle:endAngle:clockwise:"),
           rt::def<&lineWidth>("lineWidth"), setter<g_bezier, &BezierData::lineWidth>("setLineWidth:"),
           getter<g_bezier, &BezierData::windingRule>("windingRule"),
           setter<g_bezier, &BezierData::windingRule>("setWindingRule:"), rt::def<&stroke>("stroke"),
           rt::def<&fill>("fill"), rt::def<&addClip>("addClip"), rt::def<&bounds>("bounds"),
           rt::def<&isEmpty>("isEmpty"), rt::def<&elementCount>("elementCount"),
           rt::def<&containsPoint>("containsPoint:"), rt::def<&copyWithZone>("copyWithZone:"))
HK_METHODS(kClassMethods, rt::def<&bezierPath>("bezierPath"), rt::def<&withRect>("bezierPathWithRect:"),
           rt::def<&withOval>("bezierPathWithOvalInRect:"),
           rt::def<&withRoundedRect>("bezierPathWithRoundedRect:xRadius:yRadius:"),
           rt::def<&fillRectC>("fillRect:"), rt::def<&strokeRectC>("strokeRect:"),
           rt::def<&clipRectC>("clipRect:"), rt::def<&strokeLineC>("strokeLineFromPoint:toPoint:"),
           rt::def<&setDefaultLineWidth>("setDefaultLineWidth:"),
           rt::def<&defaultLineWidth>("defaultLineWidth"))

} // namespace

void registerBezierPathClass()
{
    g_bezierClass = rt::ClassBuilder("NSBezierPath", rt::rootClass())
                        .ivar<BezierData>("_hkBezier")
                        .methods(kMethods())
                        .classMethods(kClassMethods())
                        .registerClass();
    // Storage is reachable only after this, so it must come before the first path is made.
    g_bezier.bind(g_bezierClass, "_hkBezier");
}

} // namespace hk
