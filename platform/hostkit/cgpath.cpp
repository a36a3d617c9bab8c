// CGPath: a path in its own coordinates, added to a context through its current transform.

#include "contextdata.h"

namespace hk {

// Stores a QPainterPath in a runtime object and builds, extends and queries it. Points and shapes
// pass through the optional transform before they are stored, so a path holds only transformed
// coordinates and remembers no matrix. Writers reach the stored path through pathOf and do nothing
// when it gives null; readers work on the copy from pathValue, which is then an empty path.
void addArcToPath(QPainterPath &p, double x, double y, double radius, double start, double end,
                  bool clockwise);

namespace {

IvarSlot<QPainterPath> g_path;
rt::Class *g_pathClass = nullptr;

// A null matrix means identity. QTransform takes the six values in the same order, so x becomes
// a*x + c*y + tx and y becomes b*x + d*y + ty.
QTransform transformOf(const CGAffineTransform *m)
{
    return m ? QTransform(m->a, m->b, m->c, m->d, m->tx, m->ty) : QTransform();
}

QPainterPath *pathOf(rt::Id p)
{
    return g_path.find(p);
}

Obj makePath(const QPainterPath &p = {})
{
    // Registration sets g_pathClass and binds the slot, so it has to come before the instance is
    // created.
    ensureRegistered();
    Obj o = rt::createInstance(g_pathClass);
    g_path(o) = p;
    return o;
}

rt::Value copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    // Paths can be changed in place, so a copy needs its own object; returning self would let
    // edits to one show in the other.
    return makePath(g_path(self));
}
HK_METHODS(kMethods, rt::def<&copyWithZone>("copyWithZone:"))

QRectF qrect(const CGRect &r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

} // namespace

void registerGraphicsPathClass()
{
    g_pathClass = rt::ClassBuilder("CGPath", rt::rootClass())
                      .ivar<QPainterPath>("_hkPath")
                      .methods(kMethods())
                      .registerClass();
    // The slot finds its storage by this name, which must match the one given to the builder.
    g_path.bind(g_pathClass, "_hkPath");
}

QPainterPath pathValue(rt::Id path)
{
    const QPainterPath *p = pathOf(path);
    return p ? *p : QPainterPath();
}

} // namespace hk

using namespace hk;

rt::Ref<rt::Object> CGPathCreateMutable()
{
    return makePath();
}
rt::Ref<rt::Object> CGPathCreateMutableCopy(CGPathRef path)
{
    return makePath(pathValue(path));
}

rt::Ref<rt::Object> CGPathCreateWithRect(CGRect rect, const CGAffineTransform *m)
{
    QPainterPath p;
    p.addRect(qrect(rect));
    return makePath(transformOf(m).map(p));
}

rt::Ref<rt::Object> CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform *m)
{
    QPainterPath p;
    p.addEllipse(qrect(rect));
    // Mapping the finished outline, not the rectangle, lets a rotation or shear act on the ellipse
    // itself.
    return makePath(transformOf(m).map(p));
}

rt::Ref<rt::Object> CGPathCreateWithRoundedRect(CGRect rect, double cw, double ch, const CGAffineTransform *m)
{
    QPainterPath p;
    // Radii beyond half the side are refused on the platform; clamping draws the nearest shape.
    p.addRoundedRect(qrect(rect), std::clamp(cw, 0.0, rect.size.width / 2),
                     std::clamp(ch, 0.0, rect.size.height / 2));
    return makePath(transformOf(m).map(p));
}

void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform *m, double x, double y)
{
    if (QPainterPath *p = pathOf(path))
        p->moveTo(transformOf(m).map(QPointF(x, y)));
}

void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform *m, double x, double y)
{
    if (QPainterPath *p = pathOf(path))
        p->lineTo(transformOf(m).map(QPointF(x, y)));
}

void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform *m, double cp1x, double cp1y,
                           double cp2x, double cp2y, double x, double y)
{
    const QTransform t = transformOf(m);
    if (QPainterPath *p = pathOf(path))
        p->cubicTo(t.map(QPointF(cp1x, cp1y)), t.map(QPointF(cp2x, cp2y)), t.map(QPointF(x, y)));
}

void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform *m, CGRect rect)
{
    QPainterPath r;
    r.addRect(qrect(rect));
    if (QPainterPath *p = pathOf(path))
        p->addPath(transformOf(m).map(r));
}

void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform *m, CGRect rect)
{
    QPainterPath r;
    r.addEllipse(qrect(rect));
    if (QPainterPath *p = pathOf(path))
        p->addPath(transformOf(m).map(r));
}

void CGPathAddRoundedRect(CGMutablePathRef path, const CGAffineTransform *m, CGRect rect, double cw,
                          double ch)
{
    QPainterPath r;
    // The limits apply before the transform: a 10 by 4 rectangle with radii of 8 gets 5 across and
    // 2 down.
    r.addRoundedRect(qrect(rect), std::clamp(cw, 0.0, rect.size.width / 2),
                     std::clamp(ch, 0.0, rect.size.height / 2));
    if (QPainterPath *p = pathOf(path))
        p->addPath(transformOf(m).map(r));
}

void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform *m, double x, double y, double radius,
                  double start, double end, bool clockwise)
{
    QPainterPath *p = pathOf(path);
    if (!p)
        return;
    const QTransform t = transformOf(m);
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    QPainterPath arc;
    // The arc is built in untransformed coordinates, while the stored current point is already
    // transformed, so it goes back through the inverse first. With a translation of (10, 0), a
    // current point of (15, 5) seeds the arc at (5, 5), and mapping returns it to (15, 5). A
    // transform without an inverse skips the seed.
    if (p->elementCount() > 0 && invertible)
        arc.moveTo(inverse.map(p->currentPosition()));
    addArcToPath(arc, x, y, radius, start, end, clockwise);
    const QPainterPath mapped = t.map(arc);
    // connectPath continues the existing subpath instead of starting a separate one. A path
    // without elements takes the arc whole, as Qt would otherwise begin it at the origin.
    if (p->elementCount() > 0)
        p->connectPath(mapped);
    else
        *p = mapped;
}

void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform *m, CGPathRef other)
{
    // pathValue returns a separate value, so a path can be added to itself; an object that is no
    // path adds nothing.
    if (QPainterPath *p = pathOf(path))
        p->addPath(transformOf(m).map(pathValue(other)));
}

void CGPathCloseSubpath(CGMutablePathRef path)
{
    if (QPainterPath *p = pathOf(path))
        p->closeSubpath();
}

bool CGPathIsEmpty(CGPathRef path)
{
    // Qt also counts a path holding only a move as empty, whereas CGPathAddArc tests the element
    // count and treats that move as a current point.
    return pathValue(path).isEmpty();
}

CGRect CGPathGetBoundingBox(CGPathRef path)
{
    const QRectF b = pathValue(path).boundingRect();
    return {{b.x(), b.y()}, {b.width(), b.height()}};
}

bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform *m, CGPoint point, bool eoFill)
{
    // The path is transformed and the point is not, so the point must be given in transformed
    // coordinates. The fill rule is set on this local copy and leaves the stored path alone. For
    // two nested rectangles drawn in the same direction, a point inside both is contained under
    // the winding rule but not under even-odd.
    QPainterPath p = transformOf(m).map(pathValue(path));
    p.setFillRule(eoFill ? Qt::OddEvenFill : Qt::WindingFill);
    return p.contains(QPointF(point.x, point.y));
}
