#include "releaseclasses.h"

#include "browserclasses.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/drawing.h"
#include "mixerwindow.h"

namespace standin {

namespace {

// The host's colour for a release-specific getter: one of its own per class and getter.
template<int Class, int Index> Obj releaseGetter(rt::Id, rt::Sel)
{
    return hk::makeColor(Color::srgb((60 + 15 * Class) / 255.0, (20 + 9 * Index) / 255.0, 120 / 255.0));
}

#define RG(c, i, name) rt::def<&releaseGetter<c, i>>(name)

const char kBackgroundKey = 0;
const char kTypeKey = 0;

// Fills the rectangle in the host's divider colour.
void fillDividerBackground(rt::Id, rt::Sel, rt::Rect rect, rt::Id context)
{
    CGContextSetRGBFillColor(context, 0.25, 0.25, 0.3, 1.0);
    CGContextFillRect(context, rect);
}

// The clock: its background, and its progress glyph as a bar along the left edge, clear of the
// middle, where the background shows.
void clockDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    const rt::Rect bounds = rt::send<rt::Rect>(self, "bounds"_sel);
    rt::send(rt::send<Obj>(self, "backgroundColor"_sel), "setFill"_sel);
    NSRectFill(bounds);
    rt::send(rt::send<Obj>(self, "glyphColor"_sel), "setFill"_sel);
    NSRectFill({{bounds.origin.x + 2, bounds.origin.y + 2}, {4, bounds.size.height - 4}});
}

void setGridBackgroundColor(rt::Id self, rt::Sel, rt::Id colour)
{
    rt::setAssociatedObject(self, &kBackgroundKey, colour, rt::AssociationPolicy::Retain);
}

rt::Id gridBackgroundColor(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kBackgroundKey);
}

bool highlighted(rt::Id, rt::Sel)
{
    return false;
}

void addElements(rt::Id, rt::Sel)
{}

// The legend's controller fills its legend view with the rows' labels and lays them out.
void setupLegendElements(rt::Id self, rt::Sel)
{
    rt::send(self, "addElements"_sel);
    if (const Obj legend = rt::send<Obj>(self, "view"_sel))
        addMixerLegendFields(legend);
}

void updateLegendLayout(rt::Id self, rt::Sel)
{
    if (const Obj legend = rt::send<Obj>(self, "view"_sel))
        rt::send(legend, "setNeedsDisplay:"_sel, true);
}

void setScaleType(rt::Id self, rt::Sel, std::int64_t type)
{
    rt::setAssociatedObject(self, &kTypeKey, hk::number(qint64(type)).get(), rt::AssociationPolicy::Retain);
}

std::int64_t scaleType(rt::Id self, rt::Sel)
{
    const rt::Id value = rt::associatedObject(self, &kTypeKey);
    return value ? rt::send<std::int64_t>(value, "longLongValue"_sel) : 0;
}

// The oldest hosts' scales answer their ticks as one list: the same ticks as the later large ones.
Obj oldestScaleTicks(rt::Id self, rt::Sel)
{
    return rt::send<Obj>(self, "largeScaleTicks"_sel);
}

// The oldest hosts' planar panner background: the disc in the host's grey.
void oldestPlanarBackground(rt::Id, rt::Sel, rt::Rect r, rt::Id context)
{
    CGContextSetRGBFillColor(context, 0.3, 0.3, 0.3, 1.0);
    CGContextFillEllipseInRect(context, NSInsetRect(r, 2, 2));
}

// The oldest releases' peak displays show the normal level in a darker green.
Obj oldestNormalPeakColor(rt::Id, rt::Sel)
{
    return hk::makeColor(Color::srgb(90 / 255.0, 229 / 255.0, 113 / 255.0));
}

} // namespace

STANDIN_METHODS(olderGridHeaderColorsMethods, RG(0, 0, "topPartBackgroundColor"),
                RG(0, 1, "topPartLineColor"), RG(0, 2, "bottomPartBackgroundColor"),
                RG(0, 3, "bottomPartBottomLineColor"), RG(0, 4, "bottomPartGlobalTrackLineColor"))
STANDIN_METHODS(olderRowTriggerColorsMethods, RG(1, 0, "glyphColor"), RG(1, 1, "glyphHighlightedColor"),
                RG(1, 2, "backgroundColor"), RG(1, 3, "backgroundHighlightedColor"),
                RG(1, 4, "mouseoverBackgroundColor"), RG(1, 5, "mouseoverBackgroundHighlightedColor"),
                RG(1, 6, "pressedStateBackgroundColor"), RG(1, 7, "pressedStateBackgroundHighlightedColor"),
                RG(1, 8, "borderColor"), RG(1, 9, "rowSeparatorColor"))
STANDIN_METHODS(olderSceneTriggerColorsMethods, RG(2, 0, "foregroundTextColor"), RG(2, 1, "backgroundColor"),
                RG(2, 2, "backgroundSelectedColor"), RG(2, 3, "mouseoverButtonBackgroundColor"),
                RG(2, 4, "mouseoverButtonBackgroundColorForFocusScene"),
                RG(2, 5, "mousePressedButtonGlyphColor"), RG(2, 6, "buttonGlyphColor"),
                RG(2, 7, "borderColor"))
STANDIN_METHODS(dividerColorsMethods, RG(3, 0, "borderColor"), RG(3, 1, "rowSeparatorColor"))
STANDIN_METHODS(dividerNodeColorsMethods, RG(4, 0, "glyphColor"), RG(4, 1, "glyphHighlightedColor"),
                RG(4, 2, "backgroundColor"), RG(4, 3, "backgroundHighlightedColor"),
                RG(4, 4, "mouseoverBackgroundColor"), RG(4, 5, "mouseoverBackgroundHighlightedColor"),
                RG(4, 6, "pressedStateBackgroundColor"), RG(4, 7, "pressedStateBackgroundHighlightedColor"))
STANDIN_METHODS(columnTriggerNodeClassMethods, RG(5, 0, "foregroundTextColor"), RG(5, 1, "backgroundColor"),
                RG(5, 2, "backgroundSelectedColor"), RG(5, 3, "mouseoverButtonBackgroundColor"),
                RG(5, 4, "mouseoverButtonBackgroundColorForFocusScene"),
                RG(5, 5, "mousePressedButtonGlyphColor"), RG(5, 6, "buttonGlyphColor"))
STANDIN_METHODS(nodeGridDrawingMethods,
                rt::def<&fillDividerBackground>("fillDividerBackgroundOfRect:inContext:"))
STANDIN_METHODS(clockDisplayViewMethods, RG(6, 0, "backgroundColor"), RG(6, 1, "glyphColor"),
                rt::def<&clockDrawRect>("drawRect:"))
STANDIN_METHODS(olderGridViewMethods, rt::def<&setGridBackgroundColor>("setBackgroundColor:"),
                rt::def<&gridBackgroundColor>("backgroundColor"))
STANDIN_METHODS(dividerNodeMethods, rt::def<&highlighted>("highlighted"), RG(7, 0, "dividerNodeGlyphColor"),
                RG(7, 1, "dividerNodeBackgroundColor"), RG(7, 2, "dividerNodeMouseoverBackgroundColor"),
                RG(7, 3, "dividerNodePressedStateBackgroundColor"))
STANDIN_METHODS(dividerColorUtilityClassMethods, RG(8, 0, "basicBackgroundColor"),
                RG(8, 1, "backgroundMouseoverColor"), RG(8, 2, "backgroundPressedStateColor"),
                RG(8, 3, "glyphColor"), RG(8, 4, "borderColor"))
STANDIN_METHODS(rowTriggerColorUtilityMethods, RG(9, 0, "basicBackgroundColor"),
                RG(9, 1, "backgroundPressedStateColor"), RG(9, 2, "backgroundMouseoverColor"),
                RG(9, 3, "glyphColor"), RG(9, 4, "borderColor"))
STANDIN_METHODS(legendViewControllerMethods, rt::def<&addElements>("addElements"),
                rt::def<&setupLegendElements>("setupLegendElements"),
                rt::def<&updateLegendLayout>("updateLayout"))
STANDIN_METHODS(scaleTypeMethods, rt::def<&setScaleType>("setType:"), rt::def<&scaleType>("type"))
STANDIN_METHODS(oldestScaleMethods, rt::def<&oldestScaleTicks>("ticks"))
STANDIN_METHODS(oldestDisplayMethods, rt::def<&oldestNormalPeakColor>("normalPeakColor"))
STANDIN_METHODS(oldestPlanarPannerMethods,
                rt::def<&oldestPlanarBackground>("drawBackgroundInRect:inContext:"))

namespace {

// From 12.3: an effect layer view fills itself in the host's colour; its effect layer is an
// object of one of ten kinds, or none.
const char kEffectLayerKey = 0;

void effectLayerViewDrawRect(rt::Id self, rt::Sel, rt::Rect)
{
    rt::send(hk::makeColor(Color::srgb(0.35, 0.3, 0.45)), "setFill"_sel);
    NSRectFill(rt::send<rt::Rect>(self, "bounds"_sel));
}

rt::Id effectLayer(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kEffectLayerKey);
}

void setEffectLayer(rt::Id self, rt::Sel, rt::Id layer)
{
    rt::setAssociatedObject(self, &kEffectLayerKey, layer, rt::AssociationPolicy::Retain);
}

} // namespace

STANDIN_METHODS(effectLayerViewMethods, rt::def<&effectLayerViewDrawRect>("drawRect:"),
                rt::def<&effectLayer>("effectLayer"), rt::def<&setEffectLayer>("setEffectLayer:"))

#undef RG

namespace {

// The Live Loops colour classes of the releases before 10.8 that the grid asks directly: each
// getter's colour fills a square of the grid's last two rows (row, first square), so that they
// never cover the squares of the later colour classes. Class getters are asked of the class.
struct OlderLiveLoopsSquares
{
    const char *className;
    bool classGetters;
    int row;
    int first;
    std::vector<const char *> getters;
};

const std::vector<OlderLiveLoopsSquares> &olderLiveLoopsSquares()
{
    static const std::vector<OlderLiveLoopsSquares> squares = {
        {"MALiveLoopsColumnTriggerNode",
         true,
         6,
         0,
         {"foregroundTextColor", "backgroundColor", "backgroundSelectedColor",
          "mouseoverButtonBackgroundColor", "mouseoverButtonBackgroundColorForFocusScene",
          "mousePressedButtonGlyphColor", "buttonGlyphColor"}},
        {"LiveLoopsDividerColorUtility",
         true,
         6,
         7,
         {"basicBackgroundColor", "backgroundMouseoverColor", "backgroundPressedStateColor", "glyphColor",
          "borderColor"}},
        {"MALiveLoopsDividerNodeColors",
         false,
         7,
         0,
         {"glyphColor", "glyphHighlightedColor", "backgroundColor", "backgroundHighlightedColor",
          "mouseoverBackgroundColor", "mouseoverBackgroundHighlightedColor", "pressedStateBackgroundColor",
          "pressedStateBackgroundHighlightedColor"}},
        {"MALiveLoopsDividerColors", false, 7, 8, {"borderColor", "rowSeparatorColor"}},
        {"MALiveLoopsDividerNode",
         false,
         7,
         10,
         {"dividerNodeGlyphColor", "dividerNodeBackgroundColor", "dividerNodeMouseoverBackgroundColor",
          "dividerNodePressedStateBackgroundColor"}},
    };
    return squares;
}

} // namespace

void drawOlderLiveLoopsElements()
{
    for (const OlderLiveLoopsSquares &element : olderLiveLoopsSquares()) {
        rt::Class *cls = rt::lookUpClass(element.className);
        if (!cls)
            continue;
        const Obj receiver =
            element.classGetters ? Obj(cls) : rt::send<Obj>(rt::send<Obj>(cls, "alloc"_sel), "init"_sel);
        for (std::size_t i = 0; i < element.getters.size(); ++i) {
            const rt::Sel getter = rt::sel(element.getters[i]);
            if (!rt::respondsToSelector(receiver, getter))
                continue;
            rt::send(rt::send<Obj>(receiver, getter), "setFill"_sel);
            NSRectFill(liveLoopsSquare(element.row, element.first + int(i)));
        }
    }
    // The grid's divider background, drawn by the grid's drawing utility into the current context.
    if (rt::Class *utility = rt::lookUpClass("MANodeGridViewDrawingUtility")) {
        const Obj drawing = rt::send<Obj>(rt::send<Obj>(utility, "alloc"_sel), "init"_sel);
        rt::send(drawing, "fillDividerBackgroundOfRect:inContext:"_sel, liveLoopsSquare(6, 12),
                 hk::currentCGContext().get());
    }
}

} // namespace standin
