/*
 * Gives in-host code the platform's names for the runtime's geometry types, with small inline
 * functions that take values and return new ones. A rectangle is stored as origin and size, so the
 * edge functions derive its maximum edges, and the overlap, containment and union tests are built
 * on those edges. Emptiness is decided in one place, which the combining functions rely on. Only
 * the text conversions are compiled separately and exported.
 */
#pragma once

// Rectangles, points and sizes as in-host code computes with them. Unflipped rectangles have their
// origin at the bottom left; "contains" includes the minimum edges and excludes the maximum ones.

#include "hostkitexport.h"
#include "runtime/runtime.h"

#include <QString>
#include <algorithm>
#include <cmath>

using CGFloat = double;
using CGPoint = rt::Point;
using CGSize = rt::Size;
using CGRect = rt::Rect;
using NSPoint = rt::Point;
using NSSize = rt::Size;
using NSRect = rt::Rect;
using NSRange = rt::Range;

inline constexpr NSRect NSZeroRect{};
// The largest 64-bit value, so test a location against it before adding a length, which would
// overflow.
inline constexpr std::int64_t NSNotFound = INT64_MAX;

inline NSRect NSMakeRect(double x, double y, double w, double h)
{
    return {{x, y}, {w, h}};
}
inline NSPoint NSMakePoint(double x, double y)
{
    return {x, y};
}
inline NSSize NSMakeSize(double w, double h)
{
    return {w, h};
}
// The second argument is a length and not an end: location 3 with length 4 ends before 7.
inline NSRange NSMakeRange(std::int64_t location, std::int64_t length)
{
    return {location, length};
}
inline double NSMinX(const NSRect &r)
{
    return r.origin.x;
}
inline double NSMinY(const NSRect &r)
{
    return r.origin.y;
}
inline double NSMaxX(const NSRect &r)
{
    return r.origin.x + r.size.width;
}
inline double NSMaxY(const NSRect &r)
{
    return r.origin.y + r.size.height;
}
inline double NSMidX(const NSRect &r)
{
    return r.origin.x + r.size.width / 2;
}
inline double NSMidY(const NSRect &r)
{
    return r.origin.y + r.size.height / 2;
}
inline double NSWidth(const NSRect &r)
{
    return r.size.width;
}
inline double NSHeight(const NSRect &r)
{
    return r.size.height;
}
inline bool NSIsEmptyRect(const NSRect &r)
{
    // Written as a negated test so that negative sizes and NaN count as empty too.
    return !(r.size.width > 0 && r.size.height > 0);
}
inline bool NSEqualRects(const NSRect &a, const NSRect &b)
{
    return a == b;
}
inline bool NSPointInRect(const NSPoint &p, const NSRect &r)
{
    // With half-open edges, neighbours never share a point: x = 10 lies in a rectangle from 10 to
    // 20 but not in one from 0 to 10.
    return p.x >= NSMinX(r) && p.x < NSMaxX(r) && p.y >= NSMinY(r) && p.y < NSMaxY(r);
}
inline NSRect NSInsetRect(const NSRect &r, double dx, double dy)
{
    // The size is not clamped: insetting a width of 10 by 6 gives -2, which NSIsEmptyRect treats
    // as empty. Negative insets grow the rectangle.
    return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}
inline NSRect NSOffsetRect(const NSRect &r, double dx, double dy)
{
    return {{r.origin.x + dx, r.origin.y + dy}, r.size};
}
// The common part; the zero rectangle when they do not overlap.
inline NSRect NSIntersectionRect(const NSRect &a, const NSRect &b)
{
    const double x0 = std::max(NSMinX(a), NSMinX(b)), x1 = std::min(NSMaxX(a), NSMaxX(b));
    const double y0 = std::max(NSMinY(a), NSMinY(b)), y1 = std::min(NSMaxY(a), NSMaxY(b));
    // Rectangles that merely touch along an edge have no common part.
    if (x1 <= x0 || y1 <= y0)
        return NSZeroRect;
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
inline bool NSIntersectsRect(const NSRect &a, const NSRect &b)
{
    return !NSIsEmptyRect(NSIntersectionRect(a, b));
}
inline bool NSContainsRect(const NSRect &outer, const NSRect &inner)
{
    // An empty inner rectangle is never contained, wherever it lies; shared edges are allowed.
    return !NSIsEmptyRect(inner) && NSMinX(inner) >= NSMinX(outer) && NSMaxX(inner) <= NSMaxX(outer) &&
           NSMinY(inner) >= NSMinY(outer) && NSMaxY(inner) <= NSMaxY(outer);
}
// The smallest rectangle holding both; an empty one does not count.
inline NSRect NSUnionRect(const NSRect &a, const NSRect &b)
{
    // When both are empty the result is b as it stands, not the zero rectangle.
    if (NSIsEmptyRect(a))
        return b;
    if (NSIsEmptyRect(b))
        return a;
    const double x0 = std::min(NSMinX(a), NSMinX(b)), x1 = std::max(NSMaxX(a), NSMaxX(b));
    const double y0 = std::min(NSMinY(a), NSMinY(b)), y1 = std::max(NSMaxY(a), NSMaxY(b));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
inline NSRect NSIntegralRect(const NSRect &r)
{
    if (NSIsEmptyRect(r))
        return NSZeroRect;
    // Grows outwards to whole numbers: x 0.5 with width 1.2 ends at 1.7, so the result runs from 0
    // to 2.
    const double x0 = std::floor(NSMinX(r)), y0 = std::floor(NSMinY(r));
    return {{x0, y0}, {std::ceil(NSMaxX(r)) - x0, std::ceil(NSMaxY(r)) - y0}};
}

// The platform's text forms: "{134, 398}", "{{0, 0}, {10, 20}}", "{3, 4}".
HK_EXPORT QString stringFromSize(NSSize size);
HK_EXPORT QString stringFromRect(NSRect rect);
HK_EXPORT QString stringFromPoint(NSPoint point);
// The same as string objects.
HK_EXPORT rt::Ref<rt::Object> NSStringFromSize(NSSize size);
HK_EXPORT rt::Ref<rt::Object> NSStringFromRect(NSRect rect);
HK_EXPORT rt::Ref<rt::Object> NSStringFromPoint(NSPoint point);
