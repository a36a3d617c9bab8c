/*
 * Makes small NSView subclasses on demand and converts colours between QColor, the host's colour
 * objects and the theme's text form. makeView hands the name to hostClass, which reuses a class
 * the runtime already knows or chooses a method table by name and registers it. The grid view
 * keeps its colour in an associated object on the instance, while the notes list's draw count
 * belongs to the process and is not reset.
 */
#include "olderhostviews.h"

#include "hostkit/colors.h"
#include "runtime/runtime.h"

#include <cmath>
#include <string_view>

namespace olderbuildstest {

namespace {

using rt::operator""_sel;

// The address is the key; the value is not read.
const char kBackgroundKey = 0;
int g_notesListDraws = 0;

hk::Obj clockBackground(rt::Id, rt::Sel)
{
    return colour(kHostClockBackground);
}
hk::Obj clockGlyph(rt::Id, rt::Sel)
{
    return colour(kHostClockGlyph);
}
hk::Obj notePadBackground(rt::Id, rt::Sel)
{
    return colour(kHostNotePad);
}
void notesListDrawRect(rt::Id, rt::Sel, rt::Rect)
{
    ++g_notesListDraws;
}
void setGridBackground(rt::Id self, rt::Sel, rt::Id c)
{
    // Retained because the tests pass the pointer of a temporary colour, which is gone after the
    // call.
    rt::setAssociatedObject(self, &kBackgroundKey, c, rt::AssociationPolicy::Retain);
}
rt::Id gridBackground(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kBackgroundKey);
}

rt::Class *hostClass(const char *name)
{
    // A name is registered once per process, so later tests get the class as the hook has left it.
    if (rt::Class *known = rt::lookUpClass(name))
        return known;
    hk::ensureRegistered();
    static const rt::MethodDefinition clockMethods[] = {rt::def<&clockBackground>("backgroundColor"),
                                                        rt::def<&clockGlyph>("glyphColor")};
    static const rt::MethodDefinition gridMethods[] = {rt::def<&setGridBackground>("setBackgroundColor:"),
                                                       rt::def<&gridBackground>("backgroundColor")};
    static const rt::MethodDefinition notePadMethods[] = {rt::def<&notePadBackground>("backgroundColor")};
    static const rt::MethodDefinition notesListMethods[] = {rt::def<&notesListDrawRect>("drawRect:")};
    const std::string_view n(name);
    std::span<const rt::MethodDefinition> methods;
    if (n == "LiveLoopsRulerClockDisplayView" || n == "LiveLoopsGridClockView")
        methods = clockMethods;
    else if (n == "LiveLoopsGridView")
        methods = gridMethods;
    else if (n == "NotePadBackgroundView")
        methods = notePadMethods;
    else if (n == "CLgDocwNotesListView")
        methods = notesListMethods;
    return rt::ClassBuilder(name, "NSView").methods(methods).registerClass();
}

} // namespace

hk::Obj makeView(const char *className)
{
    return rt::createInstance(hostClass(className));
}

int hostNotesListDraws()
{
    return g_notesListDraws;
}

hk::Obj colour(const QColor &c, double alpha)
{
    return hk::makeColor(Color::srgb(c.redF(), c.greenF(), c.blueF(), alpha));
}

QColor rgbOf(const hk::Obj &c)
{
    const Color s = hk::srgbOf(c);
    // Rounded, since 90 / 255 * 255 may come out just below 90 and truncation would give 89.
    return QColor(int(std::lround(s.r * 255)), int(std::lround(s.g * 255)), int(std::lround(s.b * 255)));
}

QString colourText(const QColor &c)
{
    // kThemeGrid becomes "sRGBColor:{200, 20, 20, 100}"; the fourth number is fixed, whatever the
    // alpha of c.
    return QStringLiteral("sRGBColor:{%1, %2, %3, 100}").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace olderbuildstest
