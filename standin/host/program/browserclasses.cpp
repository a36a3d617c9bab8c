// The host's loop browser, library, file browser, action bar, step sequencer and Live Loops classes,
// and the windows drawn from them. Each view reaches its colours and setters through message send
// only, so a replaced method changes the pixels. The host's own colours are fixed stand-in values.

#include "browserclasses.h"

#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "mixerclasses.h"
#include "releaseclasses.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace standin {

namespace {

// Takes the components as 0 to 255. Dividing by 255.0 keeps the division in floating point: 51
// becomes 0.2, where an integer division would give 0.
Obj colour(int r, int g, int b)
{
    return hk::makeColor(Color::srgb(r / 255.0, g / 255.0, b / 255.0));
}

// --- Host setters and getters the bundle replaces ---

const char kThemeVariantKey = 0;
// For these keys the address counts, not the value: each is a separate object with an address of
// its own, which names one associated value. Two properties sharing a key would overwrite each
// other.
const char kTitleColorKey = 0;
const char kQuickHelpKey = 0;
const char kMenuArrowKey = 0;
const char kTextAttributesKey = 0;
const char kPlainKey = 0;
const char kBoldKey = 0;
const char kHeaderKey = 0;
const char kFilterKey = 0;
const char kControllerKey = 0;

// Stores a value under a key's address, replacing what was there. The association retains the
// value, so a caller may pass a temporary and let go of it afterwards.
void remember(rt::Id object, const char *key, rt::Id value)
{
    rt::setAssociatedObject(object, key, value, rt::AssociationPolicy::RetainNonatomic);
}

// The variant is boxed as a number object, since an association holds objects; themeVariant
// unboxes it with the matching 64-bit getter.
void setThemeVariant(rt::Id self, rt::Sel, std::int64_t variant)
{
    remember(self, &kThemeVariantKey, hk::number(qint64(variant)));
}
std::int64_t themeVariant(rt::Id self, rt::Sel)
{
    return rt::send<std::int64_t>(rt::associatedObject(self, &kThemeVariantKey), "longLongValue"_sel);
}

// Besides storing the colour, this asks for a redraw, because popUpButtonDrawRect reads the colour
// only while it draws.
void setTitleColor(rt::Id self, rt::Sel, rt::Id c)
{
    remember(self, &kTitleColorKey, c);
    rt::send(self, "setNeedsDisplay:"_sel, true);
}
Obj titleColor(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kTitleColorKey);
}
void setQuickHelpID(rt::Id self, rt::Sel, rt::Id helpID)
{
    remember(self, &kQuickHelpKey, helpID);
}
Obj quickHelpID(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kQuickHelpKey);
}

// Stores the colour without asking for a redraw: it belongs to a cell, and cellViewDrawRect asks
// the cell for it at each drawing.
void setMenuArrowColor(rt::Id self, rt::Sel, rt::Id c)
{
    remember(self, &kMenuArrowKey, c);
}
Obj menuArrowColor(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kMenuArrowKey);
}
// The sends pop-up's fader state: the host's arrow in a grey of its own.
void sendsOnFaderHackState(rt::Id self, rt::Sel, std::int64_t)
{
    // The colour goes through the setter's message instead of straight into the association, so a
    // replaced setMenuArrowColor: sees it too. The state is not looked at, so on and off get the
    // same grey here.
    rt::send(self, "setMenuArrowColor:"_sel, colour(150, 150, 150).get());
}

void setTextAttributes(rt::Id self, rt::Sel, rt::Id attributes)
{
    remember(self, &kTextAttributesKey, attributes);
}
Obj textAttributes(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kTextAttributesKey);
}
void setAttributesPlain(rt::Id self, rt::Sel, rt::Id attributes)
{
    remember(self, &kPlainKey, attributes);
}
void setAttributesBold(rt::Id self, rt::Sel, rt::Id attributes)
{
    remember(self, &kBoldKey, attributes);
}

// The search button's label: its rows in the host's two text colours.
Obj segmentedAttributedString(rt::Id self, rt::Sel)
{
    const QString text = hk::qstr(rt::send<Obj>(self, "stringValue"_sel));
    const Obj string = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSMutableAttributedString"), "alloc"_sel),
                                     "initWithString:"_sel, hk::str(text).get());
    // Start of the current row in the whole string, in UTF-16 units, which QString and NSString
    // both count in. In "All\nLoops" the first row starts at 0 with length 3 and the second at 4
    // with length 5.
    qint64 at = 0;
    bool first = true;
    // An empty row gets no colour, since its range would be empty, but it still moves the position
    // on and still counts as the first row if it comes first.
    for (const QString &row : text.split(u'\n')) {
        if (!row.isEmpty())
            rt::send(string, "addAttribute:value:range:"_sel, hk::str("NSColor").get(),
                     (first ? colour(230, 230, 230) : colour(160, 160, 160)).get(),
                     rt::Range{at, row.size()});
        // The added 1 steps over the line break that split took out; without it the colours of
        // later rows would start too early.
        at += row.size() + 1;
        first = false;
    }
    return string;
}

// One path has a colour here; for any other the caller gets a null object and has to cope with it.
Obj kitColorWithPath(rt::Class *, rt::Sel, rt::Id path)
{
    // A green of its own, so that the library filter's arrow shows where it comes from.
    if (hk::qstr(path) == QLatin1String("Dark.menuArrows"))
        return colour(90, 200, 120);
    return {};
}

Obj stepSequencerRowHeadersBackgroundColor(rt::Class *, rt::Sel)
{
    return colour(52, 56, 60);
}

// Does nothing itself. It exists to be sent: libraryWindow sends it once the title and the filter
// are attached, so a replaced version finds both through the getters below.
void libraryUpdateUI(rt::Id, rt::Sel, bool)
{}
Obj libraryHeaderTitle(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kHeaderKey);
}
Obj librarySoundPacksFilter(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kFilterKey);
}

// The library's colour header: the host's grey, whatever its type.
void controlsViewDrawRect(rt::Id, rt::Sel, rt::Rect dirty)
{
    rt::send(colour(45, 45, 48), "setFill"_sel);
    NSRectFill(dirty);
}

// A list of the host's own (library, file browser): its background, and its second row selected.
const char kListBackgroundKey = 0;
// Both keys hold a colour's key path as a string, not the colour itself, so the colour is looked
// up at each drawing.
const char kListSelectionKey = 0;
void hostListDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    const rt::Rect bounds = rt::send<rt::Rect>(self, "bounds"_sel);
    const auto keyPath = [self](const char *key) {
        return hk::qstr(rt::associatedObject(self, key)).toLatin1();
    };
    if (const Obj background = mixerAssetColor(QString::fromLatin1(keyPath(&kListBackgroundKey)))) {
        rt::send(background, "setFill"_sel);
        NSRectFill(bounds);
    }
    // The selection is painted after the background, which would otherwise cover it. The band is
    // 16 high and its lower edge lies 36 below the view's height: in a list 100 high it covers y
    // 64 to 80.
    if (const Obj selection = mixerAssetColor(QString::fromLatin1(keyPath(&kListSelectionKey)))) {
        rt::send(selection, "setFill"_sel);
        NSRectFill({{0, bounds.size.height - 36}, {bounds.size.width, 16}});
    }
}

// The step sequencer: three rows of sixteen steps from the top, the first row selected.
constexpr int kStepRows = 3;
constexpr int kSteps = 16;
constexpr double kStepRowHeight = 24;

// A key path without a colour paints nothing, so whatever was painted before stays visible there.
void fillAsset(const char *keyPath, const rt::Rect &r)
{
    if (const Obj c = mixerAssetColor(QLatin1String(keyPath))) {
        rt::send(c, "setFill"_sel);
        NSRectFill(r);
    }
}

// Its row headers: the rows in the host's header colours, the empty area below them in the host's
// colour for it.
void stepSequencerDrawRect(rt::Id self, rt::Sel, rt::Rect dirty)
{
    // The ground is painted first and the rows are laid over it. Its colour is asked of NSColor by
    // a class message, so a replaced class method changes the area below the rows and the gaps
    // between them.
    rt::send(rt::send<Obj>(rt::lookUpClass("NSColor"), "stepSequencerRowHeadersBackgroundColor"_sel),
             "setFill"_sel);
    NSRectFill(dirty);
    // Rows are counted down from the view's height. In a view 100 high they cover y 77 to 99, 53
    // to 75 and 29 to 51, which leaves gaps of 2 where the ground shows.
    const rt::Rect bounds = rt::send<rt::Rect>(self, "bounds"_sel);
    for (int row = 0; row < kStepRows; ++row)
        fillAsset(row == 0 ? "Colors.StepSequencer.RowHeaderSelected" : "Colors.StepSequencer.RowHeader",
                  {{0, bounds.size.height - kStepRowHeight * (row + 1) + 1},
                   {bounds.size.width, kStepRowHeight - 2}});
}

// Its steps: every third step on, and the playhead at the fifth.
void stepSequencerStepsDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    const rt::Rect bounds = rt::send<rt::Rect>(self, "bounds"_sel);
    fillAsset("Colors.StepSequencer.Background", bounds);
    // The steps share the width evenly, so a step's width may be a fraction. At 320 wide a step
    // takes 20 and its square 16, with 2 free on either side; steps 0, 3, 6, 9, 12 and 15 of each
    // row are on.
    const double width = bounds.size.width / kSteps;
    for (int row = 0; row < kStepRows; ++row)
        for (int step = 0; step < kSteps; ++step)
            fillAsset(step % 3 == 0 ? "Colors.StepSequencer.StepOn" : "Colors.StepSequencer.StepOff",
                      {{width * step + 2, bounds.size.height - kStepRowHeight * (row + 1) + 3},
                       {width - 4, kStepRowHeight - 6}});
    // 4.5 step widths is the middle of the fifth step, x 90 in a view 320 wide. Rounding puts the
    // line's left edge on a whole coordinate, and painting it last keeps it over the steps.
    fillAsset("Colors.StepSequencer.Playhead", {{std::round(width * 4.5), 0}, {2, bounds.size.height}});
}

// The pop-up's title in its title colour, white until one is set.
void popUpButtonDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    const rt::Rect bounds = rt::send<rt::Rect>(self, "bounds"_sel);
    rt::send(colour(30, 30, 30), "setFill"_sel);
    NSRectFill(bounds);
    // Asked for by message and not read from the association, so that a replaced titleColor
    // decides what is drawn.
    Obj title = rt::send<Obj>(self, "titleColor"_sel);
    if (!title)
        title = colour(255, 255, 255);
    const Obj attributes = hk::dictionary({{hk::str("NSColor"), title}});
    rt::send(hk::str("Loops"), "drawInRect:withAttributes:"_sel, bounds, attributes.get());
}

// A view that shows one cell the way the host's browsers draw it: what it draws depends on the
// cell's kind, each reached through message send.
const char kCellKey = 0;
// Holds a CellViewMode boxed as a number: cellView writes it and cellViewDrawRect casts it back to
// the enum.
const char kCellModeKey = 0;

// Paints a dark ground, then asks the cell for the one property the mode picks and draws with the
// answer. The cell is not asked to draw itself, so a changed getter is what shows in the pixels.
void cellViewDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    const rt::Rect bounds = rt::send<rt::Rect>(self, "bounds"_sel);
    rt::send(colour(20, 20, 20), "setFill"_sel);
    NSRectFill(bounds);
    const Obj cell = rt::associatedObject(self, &kCellKey);
    const auto mode =
        CellViewMode(rt::send<std::int64_t>(rt::associatedObject(self, &kCellModeKey), "longLongValue"_sel));
    const Obj text = hk::str("Bass");
    switch (mode) {
    case CellViewMode::Label:
        rt::send(rt::send<Obj>(cell, "attributedString"_sel), "drawInRect:"_sel, bounds);
        break;
    case CellViewMode::TextAttributes:
        rt::send(text, "drawInRect:withAttributes:"_sel, bounds,
                 rt::send<Obj>(cell, "textAttributes"_sel).get());
        break;
    case CellViewMode::PlainAttributes:
        rt::send(text, "drawInRect:withAttributes:"_sel, bounds,
                 rt::send<Obj>(cell, "attributesPlain"_sel).get());
        break;
    // A bare colour is wrapped in an attribute dictionary here, because the text drawing takes
    // attributes; in the two modes above the cell hands over a ready dictionary.
    case CellViewMode::TextColor:
        rt::send(text, "drawInRect:withAttributes:"_sel, bounds,
                 hk::dictionary({{hk::str("NSColor"), rt::send<Obj>(cell, "textColor"_sel)}}).get());
        break;
    // The arrow is drawn as a plain rectangle, inset by 4 on each side: a frame of 20 by 20 gives
    // a 12 by 12 square in the arrow's colour with the dark ground around it.
    case CellViewMode::MenuArrow:
        rt::send(rt::send<Obj>(cell, "menuArrowColor"_sel), "setFill"_sel);
        NSRectFill(NSInsetRect(bounds, 4, 4));
        break;
    }
}

Obj attributesPlain(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kPlainKey);
}

// --- Live Loops ---

// The host's colour for a Live Loops getter: one of its own per class and getter.
template<int Class, int Index> Obj liveLoopsGetter(rt::Id, rt::Sel)
{
    // Red follows the class and green the getter, so no two pairs share a colour: class 4 with
    // getter 10 gives 120, 100, 90. The highest pair in the tables, 5 and 12, gives 140, 114, 90,
    // well within 255.
    return colour(40 + 20 * Class, 30 + 7 * Index, 90);
}

// The two numbers are the row and the place of the same name in liveLoopsColourClasses, so a
// square's colour tells its position in the grid. The drawing goes by name, so a wrong number here
// would change a colour without any error.
#define LL(c, i, name) rt::def<&liveLoopsGetter<c, i>>(name)

} // namespace

// Each table pairs functions with the selector names they answer to. The colons in a name have to
// match the function's arguments after the receiver and selector: one for setThemeVariant:, none
// for themeVariant. Functions in the class method tables take an rt::Class as receiver.
STANDIN_METHODS(kitTableViewMethods, rt::def<&setThemeVariant>("setThemeVariant:"),
                rt::def<&themeVariant>("themeVariant"))
STANDIN_METHODS(popUpButtonMethods, rt::def<&setTitleColor>("setTitleColor:"),
                rt::def<&titleColor>("titleColor"), rt::def<&setQuickHelpID>("setQuickHelpID:"),
                rt::def<&quickHelpID>("quickHelpID"), rt::def<&popUpButtonDrawRect>("drawRect:"))
STANDIN_METHODS(popUpButtonCellMethods, rt::def<&setMenuArrowColor>("setMenuArrowColor:"),
                rt::def<&menuArrowColor>("menuArrowColor"),
                rt::def<&sendsOnFaderHackState>("sendsOnFaderHackState:"))
STANDIN_METHODS(textFieldCellMethods, rt::def<&setTextAttributes>("setTextAttributes:"),
                rt::def<&textAttributes>("textAttributes"))
STANDIN_METHODS(binInfoFieldCellMethods, rt::def<&setAttributesPlain>("setAttributesPlain:"),
                rt::def<&setAttributesBold>("setAttributesBold:"),
                rt::def<&attributesPlain>("attributesPlain"))
STANDIN_METHODS(cellViewMethods, rt::def<&cellViewDrawRect>("drawRect:"))
STANDIN_METHODS(segmentedLabelCellMethods, rt::def<&segmentedAttributedString>("attributedString"))
STANDIN_METHODS(kitColorClassMethods, rt::def<&kitColorWithPath>("colorWithPath:"))
STANDIN_METHODS(colorAdditionClassMethods,
                rt::def<&stepSequencerRowHeadersBackgroundColor>("stepSequencerRowHeadersBackgroundColor"))
STANDIN_METHODS(libraryViewControllerMethods, rt::def<&libraryUpdateUI>("_updateUIWithAvailableDataSource:"),
                rt::def<&libraryHeaderTitle>("headerTitle"),
                rt::def<&librarySoundPacksFilter>("soundPacksFilterPopUpButton"))
STANDIN_METHODS(controlsViewMethods, rt::def<&controlsViewDrawRect>("drawRect:"))
std::span<const rt::IvarDefinition> controlsViewIvars()
{
    // The variable has to be an int under this very name, as libraryWindow writes it by name with
    // writeIvar<int>. The array is static because the returned span only points to it.
    static const rt::IvarDefinition ivars[] = {{"docwControlsViewType", &rt::ivarType<int>()}};
    return ivars;
}
// Headers and steps are drawn by two views, each counting rows of kStepRowHeight down from its own
// top edge, so their frames need the same top for the rows to line up.
STANDIN_METHODS(stepSequencerViewMethods, rt::def<&stepSequencerDrawRect>("drawRect:"))
STANDIN_METHODS(stepSequencerStepsViewMethods, rt::def<&stepSequencerStepsDrawRect>("drawRect:"))
STANDIN_METHODS(hostListViewMethods, rt::def<&hostListDrawRect>("drawRect:"))

STANDIN_METHODS(liveLoopsGridHeaderColorsMethods, LL(0, 0, "backgroundColor"), LL(0, 1, "lineColor"),
                LL(0, 2, "globalTrackPlaceholderBackgroundColor"),
                LL(0, 3, "globalTrackPlaceholderBottomLineColor"),
                LL(0, 4, "globalTrackPlaceholderLineColor"))
STANDIN_METHODS(liveLoopsGeneralColorsMethods, LL(1, 0, "backgroundColor"),
                LL(1, 1, "backgroundColorInsideSubfolder"))
STANDIN_METHODS(liveLoopsGridClockColorsMethods, LL(2, 0, "backgroundColor"), LL(2, 1, "foregroundColor"))
STANDIN_METHODS(liveLoopsDividerColorsMethods, LL(3, 0, "basicBackgroundColor"),
                LL(3, 1, "backgroundPressedStateColor"), LL(3, 2, "backgroundMouseoverColor"),
                LL(3, 3, "glyphColor"), LL(3, 4, "borderColor"))
STANDIN_METHODS(liveLoopsSceneTriggerColorsMethods, LL(4, 0, "foregroundTextColor"),
                LL(4, 1, "backgroundColor"), LL(4, 2, "backgroundSelectedColor"),
                LL(4, 3, "mouseoverButtonBackgroundColor"),
                LL(4, 4, "mouseoverButtonBackgroundColorForFocusScene"),
                LL(4, 5, "mousePressedButtonGlyphColor"), LL(4, 6, "buttonGlyphColor"),
                LL(4, 7, "borderColor"), LL(4, 8, "flashColor"), LL(4, 9, "mouseoverColor"),
                LL(4, 10, "excessSceneTriggerBackgroundColor"))
STANDIN_METHODS(liveLoopsRowTriggerColorsMethods, LL(5, 0, "glyphColor"), LL(5, 1, "glyphHighlightedColor"),
                LL(5, 2, "backgroundColor"), LL(5, 3, "backgroundHighlightedColor"),
                LL(5, 4, "mouseoverBackgroundColor"), LL(5, 5, "mouseoverBackgroundHighlightedColor"),
                LL(5, 6, "pressedStateBackgroundColor"), LL(5, 7, "pressedStateBackgroundHighlightedColor"),
                LL(5, 8, "borderColor"), LL(5, 9, "borderHighlightedColor"), LL(5, 10, "rowSeparatorColor"),
                LL(5, 11, "rowSeparatorHighlightedColor"), LL(5, 12, "excessBackgroundColor"))

#undef LL

const std::vector<LiveLoopsColourClass> &liveLoopsColourClasses()
{
    // The order is the layout: a class's place is its row in the grid, a getter's place its
    // square. The grid header colours have to stay first, because liveLoopsDrawRect tries the
    // older names for row 0 only, and the clock colours third, because liveLoopsWindow puts the
    // grid clock over that row's first square.
    static const std::vector<LiveLoopsColourClass> classes = {
        {"LiveLoopsGridHeaderColors",
         {"backgroundColor", "lineColor", "globalTrackPlaceholderBackgroundColor",
          "globalTrackPlaceholderBottomLineColor", "globalTrackPlaceholderLineColor"}},
        {"LiveLoopsGeneralColors", {"backgroundColor", "backgroundColorInsideSubfolder"}},
        {"LiveLoopsGridClockColors", {"backgroundColor", "foregroundColor"}},
        {"LiveLoopsDividerHeaderAndFooterColors",
         {"basicBackgroundColor", "backgroundPressedStateColor", "backgroundMouseoverColor", "glyphColor",
          "borderColor"}},
        {"LiveLoopsSceneTriggerColors",
         {"foregroundTextColor", "backgroundColor", "backgroundSelectedColor",
          "mouseoverButtonBackgroundColor", "mouseoverButtonBackgroundColorForFocusScene",
          "mousePressedButtonGlyphColor", "buttonGlyphColor", "borderColor", "flashColor", "mouseoverColor",
          "excessSceneTriggerBackgroundColor"}},
        {"LiveLoopsRowTriggerColors",
         {"glyphColor", "glyphHighlightedColor", "backgroundColor", "backgroundHighlightedColor",
          "mouseoverBackgroundColor", "mouseoverBackgroundHighlightedColor", "pressedStateBackgroundColor",
          "pressedStateBackgroundHighlightedColor", "borderColor", "borderHighlightedColor",
          "rowSeparatorColor", "rowSeparatorHighlightedColor", "excessBackgroundColor"}},
    };
    return classes;
}

namespace {

// The Live Loops grid: for each colour class a row, for each of its getters a square in the
// getter's colour, asked of the class's colour object when drawn.
void liveLoopsDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    // Releases before 10.8 keep the grid's background in the view, set through its setter.
    if (rt::respondsToSelector(self, "backgroundColor"_sel)) {
        // A view can answer the getter and still have no colour set; then no background is
        // painted.
        if (const Obj background = rt::send<Obj>(self, "backgroundColor"_sel)) {
            rt::send(background, "setFill"_sel);
            NSRectFill(rt::send<rt::Rect>(self, "bounds"_sel));
        }
    }
    // Their grid header colours answer the same getters under the top and bottom parts' names.
    static const char *const olderHeaderGetters[] = {"topPartBackgroundColor", "topPartLineColor",
                                                     "bottomPartBackgroundColor", "bottomPartBottomLineColor",
                                                     "bottomPartGlobalTrackLineColor"};
    const auto &classes = liveLoopsColourClasses();
    for (std::size_t row = 0; row < classes.size(); ++row) {
        // A class the runtime does not know is skipped but keeps its row number, so the squares of
        // the other classes stay where they are.
        rt::Class *cls = rt::lookUpClass(classes[row].className);
        if (!cls)
            continue;
        // A new colour object is made at each drawing and its getters are asked again, so no
        // colour is carried over from an earlier drawing.
        const Obj colours = rt::send<Obj>(rt::send<Obj>(cls, "alloc"_sel), "init"_sel);
        for (std::size_t i = 0; i < classes[row].getters.size(); ++i) {
            // The current name is tried first; in the header row the older name in the same place
            // comes next, so place 1 goes from lineColor to topPartLineColor. The two lists
            // therefore have to keep the same order.
            rt::Sel getter = rt::sel(classes[row].getters[i]);
            if (row == 0 && i < std::size(olderHeaderGetters) && !rt::respondsToSelector(colours, getter))
                getter = rt::sel(olderHeaderGetters[i]);
            // Older releases lack some getters (or have others): those squares stay unpainted.
            if (!rt::respondsToSelector(colours, getter))
                continue;
            rt::send(rt::send<Obj>(colours, getter), "setFill"_sel);
            NSRectFill(liveLoopsSquare(int(row), int(i)));
        }
    }
    // Called after the squares, so what it paints lies over them wherever the two meet.
    drawOlderLiveLoopsElements();
}

} // namespace

STANDIN_METHODS(liveLoopsGridViewMethods, rt::def<&liveLoopsDrawRect>("drawRect:"))

rt::Rect liveLoopsSquare(int row, int index)
{
    // Squares of 20 on a pitch of 24 leave 4 free between them, and rows go down from the window's
    // height. Row 2, index 3 has its origin at x 82 and 78 below that height.
    return {{10.0 + 24.0 * index, kBrowserWindowHeight - 30.0 - 24.0 * row}, {20, 20}};
}

namespace {

// Gives a window with a title but without the content view, which each maker below sets once its
// views are in place. The style mask and backing are passed as 64-bit integers, the width AppKit
// takes them in.
Obj window(const QString &title)
{
    const Obj w = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MAKitWindow"), "alloc"_sel),
                                "initWithContentRect:styleMask:backing:defer:"_sel,
                                rt::Rect{{80, 80}, {kBrowserWindowWidth, kBrowserWindowHeight}},
                                std::int64_t(15), std::int64_t(2), false);
    rt::send(w, "setTitle:"_sel, hk::str(title).get());
    return w;
}

// Gives a null object when the class is not known, so a window can be built where the host lacks
// it. The helpers add, giveLayer and addColumn accept that null object.
Obj view(const char *className, const rt::Rect &frame)
{
    rt::Class *cls = rt::lookUpClass(className);
    if (!cls)
        return {};
    return rt::send<Obj>(rt::send<Obj>(cls, "alloc"_sel), "initWithFrame:"_sel, frame);
}

Obj contentView()
{
    return view("MAView", {{0, 0}, {kBrowserWindowWidth, kBrowserWindowHeight}});
}

// Skips a missing view: a class that is not there leaves a gap in the window, and the other views
// keep their frames.
void add(rt::Id parent, const Obj &child)
{
    if (parent && child)
        rt::send(parent, "addSubview:"_sel, child.get());
}

// The host gives its layer-backed views their layer itself.
void giveLayer(const Obj &v)
{
    if (!v)
        return;
    // The order matters in AppKit: a view given a layer before it wants one becomes layer-hosting,
    // while this way round it stays layer-backed.
    rt::send(v, "setWantsLayer:"_sel, true);
    rt::send(v, "setLayer:"_sel, rt::send<Obj>(rt::lookUpClass("CALayer"), "layer"_sel).get());
}

// A table made in code starts without columns, so each one passed here is given a single column to
// show.
void addColumn(const Obj &table)
{
    if (!table)
        return;
    const Obj column = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSTableColumn"), "alloc"_sel),
                                     "initWithIdentifier:"_sel, hk::str("name").get());
    rt::send(table, "addTableColumn:"_sel, column.get());
}

// Ties a cell to a view that draws it. The association keeps the cell alive after the caller's
// reference is gone. A null cell gives a null view, which add then skips.
Obj cellView(const rt::Rect &frame, const Obj &cell, CellViewMode mode)
{
    if (!cell)
        return {};
    const Obj v = view("BrowserCellView", frame);
    remember(v, &kCellKey, cell);
    remember(v, &kCellModeKey, hk::number(qint64(mode)));
    return v;
}

// The counterpart of view for objects that start with a plain init, such as cells and controllers;
// also null when the class is not known.
Obj make(const char *className)
{
    rt::Class *cls = rt::lookUpClass(className);
    return cls ? rt::send<Obj>(rt::send<Obj>(cls, "alloc"_sel), "init"_sel) : Obj();
}

// The host's own attributedString takes no notice of the state, so on and off labels are coloured
// alike unless a replaced method reads it.
Obj searchLabel(const char *text, std::int64_t state)
{
    const Obj cell = make("MALoopBrowserSegmentedTextLabelCell");
    if (cell) {
        rt::send(cell, "setStringValue:"_sel, hk::str(text).get());
        rt::send(cell, "setState:"_sel, state);
    }
    return cell;
}

// The arrow gets its colour from this message alone, so it is sent for state 0 as well; without it
// the cell would have no colour stored for cellViewDrawRect to ask for.
Obj arrowCell(std::int64_t state)
{
    const Obj cell = make("MAPopUpButtonCell");
    if (cell)
        rt::send(cell, "sendsOnFaderHackState:"_sel, state);
    return cell;
}

Obj loopBrowserWindow()
{
    const Obj w = window(QStringLiteral("Loop Browser"));
    const Obj content = contentView();
    const Obj split = view("MALoopBrowserSplitView", kLoopBrowserSplit);
    const Obj tabs = view("MAKitTabView", kLoopBrowserTabs);
    // The tabs go inside the split view, so their frame counts from the split view's origin; the
    // other views are added straight to the content view.
    add(split, tabs);
    giveLayer(split);
    giveLayer(tabs);
    const Obj table = view("MALoopBrowserTableView", kLoopBrowserTable);
    addColumn(table);
    if (table) {
        // The host's own setter merely stores the variant. It is sent by message all the same,
        // because the message is what a replaced setter acts on.
        rt::send(table, "setThemeVariant:"_sel, std::int64_t(1));
        rt::send(table, "setGridStyleMask:"_sel, std::int64_t(0));
    }
    // The outline shows a vertical line after its column, so its grid colour shows.
    const Obj outline = view("MAKitOutlineView", kLoopBrowserOutline);
    addColumn(outline);
    if (outline) {
        rt::send(outline, "setThemeVariant:"_sel, std::int64_t(1));
        rt::send(outline, "setGridStyleMask:"_sel, std::int64_t(1));
    }
    // Subviews added later are drawn over earlier ones, so the order of these calls decides what
    // lies in front.
    add(content, split);
    add(content, table);
    add(content, outline);
    // The search buttons, the loops menu and the sends pop-ups' arrows, over the outline view.
    add(content, cellView(kSearchButtonOneRow, searchLabel("Bass", 1), CellViewMode::Label));
    add(content, cellView(kSearchButtonTwoRows, searchLabel("All\nLoops", 0), CellViewMode::Label));
    add(content, cellView(kSearchButtonTwoRowsOn, searchLabel("My\nLoops", 1), CellViewMode::Label));
    // No title colour is set here, so the title is drawn white unless a replaced method sets or
    // returns another. The host's own setter for the help ID just stores it.
    const Obj loops = view("MAPopUpButton", kLoopsMenu);
    if (loops)
        rt::send(loops, "setQuickHelpID:"_sel, hk::str("LPB_023_LoopsMenu").get());
    add(content, loops);
    add(content, cellView(kArrowOff, arrowCell(0), CellViewMode::MenuArrow));
    add(content, cellView(kArrowOn, arrowCell(1), CellViewMode::MenuArrow));
    rt::send(w, "setContentView:"_sel, content.get());
    return w;
}

Obj textAttributesCell(const char *className, const Obj &controlView)
{
    const Obj cell = make(className);
    if (!cell)
        return {};
    // The control view is set before the text attributes, so that a replaced setTextAttributes:
    // can already look from the cell to its table. A cell made without a control view skips this
    // step.
    if (controlView)
        rt::send(cell, "setControlView:"_sel, controlView.get());
    rt::send(cell, "setTextAttributes:"_sel,
             hk::dictionary({{hk::str("NSColor"), colour(200, 200, 200)}}).get());
    return cell;
}

// The two strings are key paths, such as "Colors.Library.Background", that hostListDrawRect looks
// up; a path without a colour leaves its part unpainted.
Obj hostList(const rt::Rect &frame, const char *background, const char *selection)
{
    const Obj list = view("HostListView", frame);
    if (list) {
        remember(list, &kListBackgroundKey, hk::str(background).get());
        remember(list, &kListSelectionKey, hk::str(selection).get());
    }
    return list;
}

Obj fileBrowserWindow()
{
    const Obj w = window(QStringLiteral("File Browser"));
    const Obj content = contentView();
    const Obj table = view("MyMAKitTableView", {{0, 0}, {400, 200}});
    // The data source is set before the cells are made and is still held here while their setters
    // run, so code that goes from a cell to its table and on to the data source finds this
    // controller.
    const Obj source = make("LGMediaBrowserViewController");
    if (table && source)
        rt::send(table, "setDataSource:"_sel, source.get());
    add(content, table);
    add(content, cellView(kFileBrowserTextCell, textAttributesCell("LGFileBrowserTextFieldCell", {}),
                          CellViewMode::TextAttributes));
    add(content, cellView(kMediaBrowserCell, textAttributesCell("ImageAndTextCell", table),
                          CellViewMode::TextAttributes));
    // This cell's colour is set and read back as textColor, the next one's through
    // attributesPlain, so each way of colouring text has a cell and a mode of its own.
    const Obj bin = make("BinTextFieldCell");
    if (bin)
        rt::send(bin, "setTextColor:"_sel, colour(200, 200, 200).get());
    add(content, cellView(kBinCell, bin, CellViewMode::TextColor));
    const Obj info = make("BinProEditableInfoFieldCell");
    if (info)
        rt::send(info, "setAttributesPlain:"_sel,
                 hk::dictionary({{hk::str("NSColor"), colour(200, 200, 200)}}).get());
    add(content, cellView(kBinInfoCell, info, CellViewMode::PlainAttributes));
    add(content, hostList(kFileBrowserList, "Colors.FileBrowser.Background", "Colors.FileBrowser.Selection"));
    rt::send(w, "setContentView:"_sel, content.get());
    return w;
}

Obj libraryWindow()
{
    const Obj w = window(QStringLiteral("Library"));
    const Obj content = contentView();
    // The search list is a plain NSTableView, so its class does not set it apart from other
    // tables; its autosave name does.
    const Obj search = view("NSTableView", kLibrarySearchTable);
    addColumn(search);
    if (search)
        rt::send(search, "setAutosaveName:"_sel, hk::str("LibrarySearchTableView").get());
    const Obj header = view("CLgDocwControlsView", kLibraryColorHeader);
    if (header)
        rt::writeIvar<int>(header, "docwControlsViewType", 2);
    const Obj title =
        rt::send<Obj>(rt::lookUpClass("NSTextField"), "labelWithString:"_sel, hk::str("Library").get());
    // The class method that makes the label takes no frame, so the frame is set afterwards.
    rt::send(title, "setFrame:"_sel, kLibraryHeaderTitle);
    const Obj filter = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSPopUpButton"), "alloc"_sel),
                                     "initWithFrame:pullsDown:"_sel, kLibraryFilter, false);
    rt::send(filter, "addItemWithTitle:"_sel, hk::str("All Packs").get());
    rt::send(filter, "selectItemAtIndex:"_sel, std::int64_t(0));
    add(content, search);
    add(content, header);
    add(content, hostList(kLibraryList, "Colors.Library.Background", "Colors.Library.Selection"));
    add(content, title);
    add(content, filter);
    rt::send(w, "setContentView:"_sel, content.get());
    // Without the controller class the window still gets all its views; just the controller and
    // its update message are left out.
    if (rt::Class *controllerClass = rt::lookUpClass("CLgLibraryViewController")) {
        const Obj controller = rt::send<Obj>(rt::send<Obj>(controllerClass, "alloc"_sel),
                                             "initWithNibName:bundle:"_sel, rt::Value(), rt::Value());
        // The title and the filter are attached before the update is sent, because headerTitle and
        // soundPacksFilterPopUpButton read these associations. Sent earlier, the update would find
        // neither.
        remember(controller, &kHeaderKey, title);
        remember(controller, &kFilterKey, filter);
        rt::send(controller, "setView:"_sel, content.get());
        rt::send(controller, "_updateUIWithAvailableDataSource:"_sel, true);
        // The window keeps the controller alive, since the local reference ends with this block.
        remember(w, &kControllerKey, controller);
    }
    return w;
}

Obj stepSequencerWindow()
{
    const Obj w = window(QStringLiteral("Step Sequencer"));
    const Obj content = contentView();
    add(content, view("StepSequencerRowHeadersView", kStepSequencerHeaders));
    add(content, view("StepSequencerStepsView", kStepSequencerSteps));
    rt::send(w, "setContentView:"_sel, content.get());
    return w;
}

Obj liveLoopsWindow()
{
    const Obj w = window(QStringLiteral("Live Loops"));
    const Obj content = contentView();
    // The grid has the origin and size of the content view, so the squares counted from the
    // window's height fit both the grid's own drawing and the clock views added to it.
    const Obj grid = view("LiveLoopsGridView", {{0, 0}, {kBrowserWindowWidth, kBrowserWindowHeight}});
    add(content, grid);
    // Releases before 10.8: the grid's background is set on the view, almost clear, and the grid
    // clock is a view of its own over the clock colours' first square.
    if (grid && rt::respondsToSelector(grid, "setBackgroundColor:"_sel))
        rt::send(grid, "setBackgroundColor:"_sel,
                 hk::makeColor(Color::srgb(30 / 255.0, 30 / 255.0, 34 / 255.0, 0.01)).get());
    // This is the square where the first clock colour is painted, and the view lies over it. The
    // ruler clock's place, row 6 and index 13, is past the last row, 5, and past the longest row's
    // last index, 12, so it covers no colour square.
    add(grid, view("LiveLoopsGridClockView", liveLoopsSquare(2, 0)));
    // The ruler clock: a view of its own in the grid, made after the grid clock.
    add(grid, view("LiveLoopsRulerClockDisplayView", liveLoopsSquare(6, 13)));
    rt::send(w, "setContentView:"_sel, content.get());
    return w;
}

// A one-colour glyph: an opaque white square inset in a transparent image, so a tint shows.
Obj glyphImage()
{
    // The square of 12 leaves a transparent margin of 4 on each side of the 20 by 20 image, so a
    // tint that follows the alpha colours the square and not the margin.
    QImage glyph(20, 20, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is turned into a CGImage.
    QPainter(&glyph).fillRect(4, 4, 12, 12, Qt::white);
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                         hk::makeCGImage(glyph).get(), rt::Size{20, 20});
}

// The identifier is what controlNamed finds a button by, so each button in the window needs one of
// its own. An unknown class gives a null object.
Obj actionBarButton(const char *className, const rt::Rect &frame, std::int64_t type, const char *identifier)
{
    const Obj b = view(className, frame);
    if (!b)
        return {};
    rt::send(b, "setButtonType:"_sel, type);
    rt::send(b, "setWantsLayer:"_sel, true);
    rt::send(b, "setIdentifier:"_sel, hk::str(identifier).get());
    rt::send(b, "setImage:"_sel, glyphImage().get());
    return b;
}

Obj actionBarWindow()
{
    const Obj w = window(QStringLiteral("Control Bar"));
    const Obj content = contentView();
    // On/off: its state shows by its background; one-click: no state.
    add(content, actionBarButton("MAABButton", kOnOffButton, 6, "onOff"));
    add(content, actionBarButton("MAActionBarButton", kOneClickButton, 0, "oneClick"));
    // An on/off button the user has turned on.
    const Obj on = actionBarButton("MAABButton", kOnOffButtonOn, 6, "onOffLit");
    // This button has the class and type of the first one, so the state is what makes the two look
    // different beyond their place.
    if (on)
        rt::send(on, "setState:"_sel, std::int64_t(1));
    add(content, on);
    rt::send(w, "setContentView:"_sel, content.get());
    return w;
}

} // namespace

// Names are matched exactly, case included. An unknown name gives a null object, which a caller
// has to expect, and each call with a known one builds a new window.
Obj makeBrowserWindow(const QString &name)
{
    if (name == QLatin1String("loopBrowser"))
        return loopBrowserWindow();
    if (name == QLatin1String("library"))
        return libraryWindow();
    if (name == QLatin1String("fileBrowser"))
        return fileBrowserWindow();
    if (name == QLatin1String("stepSequencer"))
        return stepSequencerWindow();
    if (name == QLatin1String("liveLoops"))
        return liveLoopsWindow();
    if (name == QLatin1String("actionBar"))
        return actionBarWindow();
    return {};
}

// Searches depth first, the view itself and then each subview with all below it, and stops at the
// first match. The comparison is exact: a search for "onOffLit" in the action bar's content passes
// the button "onOff" by.
Obj controlNamed(rt::Id view, const QString &identifier)
{
    if (!view)
        return {};
    if (hk::qstr(rt::send<Obj>(view, "identifier"_sel)) == identifier)
        return Obj(view);
    for (const Obj &subview : hk::items(rt::send<Obj>(view, "subviews"_sel)))
        if (Obj found = controlNamed(subview, identifier))
            return found;
    return {};
}

} // namespace standin
