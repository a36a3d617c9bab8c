/*
 * Turns sizes, points and rectangles into the platform's text forms, with the NSStringFrom
 * functions wrapping the same text as string objects.
 */
#include "geometry.h"

#include "objects.h"

#include <QLocale>

namespace {

// Whole numbers without a fraction, others as short as they are exact: "{134, 398}", "{0.5, 2}".
QString number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString stringFromSize(NSSize s)
{
    return QStringLiteral("{%1, %2}").arg(number(s.width), number(s.height));
}
QString stringFromPoint(NSPoint p)
{
    return QStringLiteral("{%1, %2}").arg(number(p.x), number(p.y));
}
QString stringFromRect(NSRect r)
{
    // Both parts are filled in by one arg() call, and each brings its own braces, which gives the
    // nested form.
    return QStringLiteral("{%1, %2}").arg(stringFromPoint(r.origin), stringFromSize(r.size));
}

rt::Ref<rt::Object> NSStringFromSize(NSSize size)
{
    return hk::str(stringFromSize(size));
}
rt::Ref<rt::Object> NSStringFromRect(NSRect rect)
{
    return hk::str(stringFromRect(rect));
}
rt::Ref<rt::Object> NSStringFromPoint(NSPoint point)
{
    return hk::str(stringFromPoint(point));
}
