// What the arrange area tells accessibility clients (through the platform's accessibility of views
// and elements): the track header section lists one element
// per track row, top to bottom (its size, whether it is selected, a disclosure triangle among its
// children for a folder track, the name as a text field); the contents section lists one element
// per track lane whose children are the lane's regions, and one for the cycle area. Positions are
// screen coordinates of the bottom-left corner, as windows have them.

#include "arrangeclasses.h"
#include "arrangelayout.h"
#include "hostkit/names.h"
#include "songclasses.h"

#include <cmath>

namespace standin {

using namespace arrangelayout;

namespace {

// One element of the host's: a platform accessibility element that also answers isSelected, as
// the host's row elements do.
struct Element
{
    const char *role = nullptr;
    rt::Rect frame{}; // screen
    QString label{};  // "AXDescription"
    QString title{};
    bool selected = false;
    std::vector<Obj> children{};
};

Obj makeElement(rt::Id parent, const Element &e)
{
    const Obj element = rt::send<Obj>(
        rt::lookUpClass("CLgAccessibilityElement"), "accessibilityElementWithRole:frame:label:parent:"_sel,
        hk::str(e.role).get(), e.frame, e.label.isNull() ? rt::Value() : rt::Value(hk::str(e.label)), parent);
    if (!e.title.isNull())
        rt::send(element, "setAccessibilityTitle:"_sel, hk::str(e.title).get());
    rt::send(element, "setAccessibilitySelected:"_sel, e.selected);
    rt::send(element, "setAccessibilityChildren:"_sel, hk::array(e.children).get());
    for (const Obj &child : e.children)
        rt::send(child, "setAccessibilityParent:"_sel, element.get());
    return element;
}

rt::Rect toScreen(rt::Id view, const rt::Rect &r)
{
    const rt::Rect inWindow = rt::send<rt::Rect>(view, "convertRect:toView:"_sel, r, rt::Value());
    const Obj window = rt::send<Obj>(view, "window"_sel);
    return window ? rt::send<rt::Rect>(window, "convertRectToScreen:"_sel, inWindow) : inWindow;
}

std::vector<double> heightsOf(rt::Id headerSection)
{
    std::vector<double> heights;
    const std::int64_t rows = rt::send<std::int64_t>(headerSection, "numberOfRows"_sel);
    for (std::int64_t i = 0; i < rows; ++i)
        heights.push_back(rt::send<double>(headerSection, "heightOfRow:"_sel, i));
    return heights;
}

bool elementIsSelected(rt::Id self, rt::Sel)
{
    return rt::send<bool>(self, "isAccessibilitySelected"_sel);
}

} // namespace

Obj trackHeaderAccessibilityChildren(rt::Id section)
{
    std::vector<Obj> rows;
    const std::vector<double> heights = heightsOf(section);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const std::int64_t r = std::int64_t(i);
        const rt::Rect frame = toScreen(section, rowRect(heights, i, kTracksHeight, kHeaderWidth));
        Element row{
            NSAccessibilityRowRole, frame, {}, {}, rt::send<bool>(section, "isRowSelected:"_sel, r), {}};
        if (rt::send<bool>(section, "isRowFolder:"_sel, r))
            row.children.push_back(makeElement(nullptr, {NSAccessibilityDisclosureTriangleRole, frame}));
        row.children.push_back(makeElement(nullptr, {NSAccessibilityTextFieldRole,
                                                     frame,
                                                     {},
                                                     hk::qstr(rt::send<Obj>(section, "nameOfRow:"_sel, r))}));
        rows.push_back(makeElement(section, row));
    }
    return hk::array(rows);
}

Obj contentsAccessibilityChildren(rt::Id section)
{
    std::vector<Obj> lanes;
    const Obj headers = rt::send<Obj>(section, "headerSection"_sel);
    const std::vector<double> heights = heightsOf(headers);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const std::int64_t r = std::int64_t(i);
        const rt::Rect lane = rowRect(heights, i, kTracksHeight, kContentsWidth);
        Element data{NSAccessibilityGroupRole, toScreen(section, lane)};
        const std::int64_t count = rt::send<std::int64_t>(section, "numberOfRegionsInRow:"_sel, r);
        for (std::int64_t g = 0; g < count; ++g) {
            const rt::Rect frame =
                rt::send<rt::Rect>(section, "frameOfRegion:inRow:rowFrame:"_sel, g, r, lane);
            data.children.push_back(
                makeElement(nullptr, {NSAccessibilityGroupRole,
                                      toScreen(section, frame),
                                      hk::qstr(rt::send<Obj>(section, "nameOfRegion:inRow:"_sel, g, r)),
                                      {},
                                      rt::send<bool>(section, "isRegionSelected:inRow:"_sel, g, r)}));
        }
        lanes.push_back(makeElement(section, data));
    }
    const SongRef song = songOf(rt::send<Obj>(rt::send<Obj>(section, "superview"_sel), "songDocument"_sel));
    if (song && song->hasCycle()) {
        const double x0 = std::round(xForBar(song->cycleStartBar)),
                     x1 = std::round(xForBar(song->cycleEndBar));
        const rt::Rect area = toScreen(section, {{x0, 0}, {x1 - x0, kTracksHeight}});
        const Obj cycle =
            makeElement(nullptr, {NSAccessibilityGroupRole, area, QStringLiteral("cycle region")});
        lanes.push_back(makeElement(
            section, {NSAccessibilityGroupRole, area, QStringLiteral("cycle"), {}, false, {cycle}}));
    }
    return hk::array(lanes);
}

STANDIN_METHODS(accessibilityElementMethods, rt::def<&elementIsSelected>("isSelected"))

} // namespace standin
