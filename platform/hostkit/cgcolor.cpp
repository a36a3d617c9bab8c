// CGColor: the graphics layer's colour object, what layers and scale ticks are given.

#include "colordata.h"
#include "coregraphics.h"

namespace hk {

namespace {

// Wraps a ColorData in a runtime object and offers it through C-style functions. The creating
// functions all end in makeCGColorFrom, which copies the data and drops its catalogue identity.
// The readers look the data up with cgColorData and answer with an empty, zero or false result
// when it finds none.
IvarSlot<ColorData> g_cg;
rt::Class *g_cgColorClass = nullptr;

bool isEqual(rt::Id self, rt::Sel, rt::Id other)
{
    const ColorData *o = g_cg.find(other);
    return self == other || (o && *o == g_cg(self));
}
// Uses only the first component and alpha, so colours that differ elsewhere may share a hash and
// are told apart by isEqual.
std::int64_t hash(rt::Id self, rt::Sel)
{
    return qint64(qHash(g_cg(self).c[0]) ^ (qHash(g_cg(self).c[3]) << 3));
}
// The receiver serves as its own copy, as no method in the table changes the colour.
rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return self;
}

HK_METHODS(kMethods, rt::def<&isEqual>("isEqual:"), rt::def<&hash>("hash"),
           rt::def<&copyWithZone>("copyWithZone:"))

} // namespace

void registerGraphicsColorClass()
{
    g_cgColorClass = rt::ClassBuilder("CGColor", rt::rootClass())
                         .ivar<ColorData>("_hkColor")
                         .methods(kMethods())
                         .registerClass();
    g_cg.bind(g_cgColorClass, "_hkColor");
}

ColorData *cgColorData(rt::Id object)
{
    return g_cg.find(object);
}

Obj makeCGColorFrom(const ColorData &data)
{
    // g_cgColorClass is null until registration, so this comes before createInstance.
    ensureRegistered();
    Obj o = rt::createInstance(g_cgColorClass);
    ColorData &d = g_cg(o);
    d = data;
    d.catalog = false; // a CGColor is plain components
    d.catalogName.clear();
    d.colorName.clear();
    return o;
}

Obj makeCGColor(const Color &color)
{
    return makeCGColorFrom(colorDataFrom(color));
}

} // namespace hk

using namespace hk;

rt::Ref<rt::Object> CGColorCreateSRGB(double r, double g, double b, double a)
{
    return makeCGColor(Color::srgb(r, g, b, a));
}
rt::Ref<rt::Object> CGColorCreateGenericRGB(double r, double g, double b, double a)
{
    return makeCGColor(Color::calibrated(r, g, b, a));
}
rt::Ref<rt::Object> CGColorCreateGenericGray(double white, double a)
{
    return makeCGColor(Color::grey(white, a));
}

rt::Ref<rt::Object> CGColorCreateCopyWithAlpha(CGColorRef color, double alpha)
{
    const ColorData *d = cgColorData(color);
    if (!d)
        return {};
    ColorData copy = *d;
    copy.c[3] = alpha;
    return makeCGColorFrom(copy);
}

std::int64_t CGColorGetNumberOfComponents(CGColorRef color)
{
    const ColorData *d = cgColorData(color);
    // Matches the length of CGColorGetComponents: white and alpha for grey, otherwise three
    // colours and alpha.
    return !d ? 0 : d->isGray() ? 2 : 4;
}

std::vector<double> CGColorGetComponents(CGColorRef color)
{
    const ColorData *d = cgColorData(color);
    if (!d)
        return {};
    if (d->isGray())
        return {d->c[0], d->c[3]};
    return {d->c[0], d->c[1], d->c[2], d->c[3]};
}

double CGColorGetAlpha(CGColorRef color)
{
    const ColorData *d = cgColorData(color);
    return d ? d->c[3] : 0;
}

bool CGColorEqualToColor(CGColorRef a, CGColorRef b)
{
    const ColorData *x = cgColorData(a), *y = cgColorData(b);
    // The identity test comes first, so two nulls are equal.
    return a == b || (x && y && *x == *y);
}
