// The notes area: a note pad in its background colour above the notes list, whose last rows are
// the button matrix (a decoration view with the list's buttons). Colours are asked through message
// sends so a replaced getter shows.

#include "notesarea.h"

#include "hostkit/colors.h"
#include "hostkit/drawing.h"
#include "mixerclasses.h"

namespace standin {

namespace {

constexpr double kWidth = 300;
constexpr double kPadHeight = 120;
constexpr double kListHeight = 100;
constexpr double kMatrixHeight = 24;

// The host's colours of the note pad, the list and its button matrix are its list area's.
const char *const kNotePad = "Colors.ListArea.NotePad_BG";
const char *const kList = "Colors.ListArea.ListArea_BG";
const char *const kMatrix = "Colors.ListArea.buttonMatrixBackgroundColor";
const Color kText = Color::srgb(0.8, 0.8, 0.8);

void fill(rt::Id c, const rt::Rect &r)
{
    if (!c)
        return;
    rt::send(c, "setFill"_sel);
    NSRectFill(r);
}
void fill(const char *keyPath, const rt::Rect &r)
{
    fill(mixerAssetColor(QLatin1String(keyPath)).get(), r);
}

void drawText(const char *text, const rt::Point &at)
{
    const Obj attributes = hk::dictionary(
        {{hk::str("NSFont"), rt::send<Obj>(rt::lookUpClass("NSFont"), "systemFontOfSize:"_sel, 10.0)},
         {hk::str("NSColor"), hk::makeColor(kText)}});
    rt::send(hk::str(text).get(), "drawAtPoint:withAttributes:"_sel, at, attributes.get());
}

Obj makeView(const char *className, const rt::Rect &frame)
{
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass(className), "alloc"_sel), "initWithFrame:"_sel, frame);
}

// NotePadBackgroundView
Obj notePadBackground(rt::Id, rt::Sel)
{
    return mixerAssetColor(QLatin1String(kNotePad));
}
void notePadDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    rt::send(rt::send<Obj>(self, "backgroundColor"_sel).get(), "setFill"_sel);
    NSRectFill(dirty);
    drawText("Notes", {8, kPadHeight - 20});
}

// CLgDocwNotesListView: its rows, then the button matrix under its decoration view.
void notesListDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    const rt::Rect bounds = rt::send<rt::Rect>(self, "bounds"_sel);
    fill(kList, bounds);
    drawText("Note 1", {8, kListHeight - 20});
    drawText("Note 2", {8, kListHeight - 40});
    for (const Obj &sub : hk::items(rt::send<Obj>(self, "subviews"_sel)))
        if (hk::qstr(rt::send<Obj>(sub, "className"_sel)) == QLatin1String("NotePadDecorationView"))
            fill(kMatrix, rt::send<rt::Rect>(sub, "frame"_sel));
}

// NotePadDecorationView: the matrix's buttons, on the list's background.
void decorationDrawRect(rt::Id, rt::Sel, rt::Rect)
{
    for (int i = 0; i < 3; ++i)
        fill(hk::makeColor(kText).get(), {{8 + 20.0 * i, 8}, {8, 8}});
}

} // namespace

Obj makeNotesWindow(rt::Id songDocument)
{
    Obj window = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MAKitWindow"), "alloc"_sel),
                               "initWithContentRect:styleMask:backing:defer:"_sel,
                               rt::Rect{{80, 60}, {kWidth, kPadHeight + kListHeight}}, std::int64_t(15),
                               std::int64_t(2), false);
    const Obj name = rt::send<Obj>(songDocument, "displayName"_sel);
    rt::send(window, "setTitle:"_sel, hk::str(hk::qstr(name) + QStringLiteral(" - Notes")).get());
    Obj content = makeView("MAView", {{0, 0}, {kWidth, kPadHeight + kListHeight}});
    Obj pad = makeView("NotePadBackgroundView", {{0, kListHeight}, {kWidth, kPadHeight}});
    Obj list = makeView("CLgDocwNotesListView", {{0, 0}, {kWidth, kListHeight}});
    rt::send(list, "addSubview:"_sel,
             makeView("NotePadDecorationView", {{0, 0}, {kWidth, kMatrixHeight}}).get());
    rt::send(content, "addSubview:"_sel, pad.get());
    rt::send(content, "addSubview:"_sel, list.get());
    rt::send(window, "setContentView:"_sel, content.get());
    return window;
}

STANDIN_METHODS(notePadBackgroundViewMethods, rt::def<&notePadBackground>("backgroundColor"),
                rt::def<&notePadDrawRect>("drawRect:"))
STANDIN_METHODS(notesListViewMethods, rt::def<&notesListDrawRect>("drawRect:"))
STANDIN_METHODS(notePadDecorationViewMethods, rt::def<&decorationDrawRect>("drawRect:"))

} // namespace standin
