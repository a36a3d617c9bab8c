// What the arrange area tells accessibility clients: the track header section lists one element
// per track row, top to bottom (its size, whether it is selected, a disclosure triangle among its
// children for a folder track, the name as a text field); the contents section lists one element
// per track lane whose children are the lane's regions, and one for the cycle area. Positions are
// screen coordinates of the bottom-left corner, as windows have them.

#include "arrangeclasses.h"
#include "arrangelayout.h"
#include "songclasses.h"

#include "hostkit/names.h"

#include <cmath>

namespace standin {

using namespace arrangelayout;

namespace {

struct ElementData
{
    QString role;
    QString description;
    QString title;
    rt::Rect frame; // screen
    bool selected = false;
    std::vector<Obj> children;
};

const Slot<ElementData> g_element("CLgAccessibilityElement", "_data");

Obj makeElement(ElementData data)
{
    Obj e = newObject("CLgAccessibilityElement");
    g_element(e) = std::move(data);
    return e;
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

rt::Value elementAttribute(rt::Id self, rt::Sel, rt::Id attribute)
{
    const ElementData &d = g_element(self);
    const QString name = hk::qstr(attribute);
    if (name == QLatin1String(NSAccessibilityRoleAttribute))
        return hk::str(d.role);
    if (name == QLatin1String(NSAccessibilitySizeAttribute))
        return hk::valueWithSize(d.frame.size);
    if (name == QLatin1String(NSAccessibilityPositionAttribute))
        return hk::valueWithPoint(d.frame.origin);
    if (name == QLatin1String(NSAccessibilityDescriptionAttribute))
        return d.description.isNull() ? rt::Value() : rt::Value(hk::str(d.description));
    if (name == QLatin1String(NSAccessibilityTitleAttribute))
        return d.title.isNull() ? rt::Value() : rt::Value(hk::str(d.title));
    if (name == QLatin1String(NSAccessibilityChildrenAttribute))
        return hk::array(d.children);
    if (name == QLatin1String(NSAccessibilitySelectedAttribute))
        return hk::number(d.selected);
    return {};
}
Obj elementChildren(rt::Id self, rt::Sel) { return hk::array(g_element(self).children); }
Obj elementRole(rt::Id self, rt::Sel) { return hk::str(g_element(self).role); }
rt::Rect elementFrame(rt::Id self, rt::Sel) { return g_element(self).frame; }
bool elementIsSelected(rt::Id self, rt::Sel) { return g_element(self).selected; }

// Views of the host answer the attribute form of accessibility for their children and place.
rt::Value viewAttribute(rt::Id self, rt::Sel, rt::Id attribute)
{
    const QString name = hk::qstr(attribute);
    if (name == QLatin1String(NSAccessibilityChildrenAttribute))
        return rt::respondsToSelector(self, "accessibilityChildren"_sel) ? rt::send(self, "accessibilityChildren"_sel)
                                                                         : rt::Value(hk::array());
    if (name == QLatin1String(NSAccessibilityRoleAttribute))
        return hk::str(NSAccessibilityGroupRole);
    const rt::Rect frame = toScreen(self, rt::send<rt::Rect>(self, "bounds"_sel));
    if (name == QLatin1String(NSAccessibilityPositionAttribute))
        return hk::valueWithPoint(frame.origin);
    if (name == QLatin1String(NSAccessibilitySizeAttribute))
        return hk::valueWithSize(frame.size);
    return {};
}

} // namespace

Obj trackHeaderAccessibilityChildren(rt::Id section)
{
    std::vector<Obj> rows;
    const std::vector<double> heights = heightsOf(section);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const std::int64_t r = std::int64_t(i);
        const rt::Rect frame = toScreen(section, rowRect(heights, i, kTracksHeight, kHeaderWidth));
        ElementData row{QString::fromLatin1(NSAccessibilityRowRole), {}, {}, frame,
                        rt::send<bool>(section, "isRowSelected:"_sel, r), {}};
        if (rt::send<bool>(section, "isRowFolder:"_sel, r)) {
            row.children.push_back(makeElement(
                {QString::fromLatin1(NSAccessibilityDisclosureTriangleRole), {}, {}, frame, false, {}}));
        }
        row.children.push_back(makeElement({QString::fromLatin1(NSAccessibilityTextFieldRole), {},
                                            hk::qstr(rt::send<Obj>(section, "nameOfRow:"_sel, r)), frame, false, {}}));
        rows.push_back(makeElement(std::move(row)));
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
        ElementData data{QString::fromLatin1(NSAccessibilityGroupRole), {}, {}, toScreen(section, lane), false, {}};
        const std::int64_t count = rt::send<std::int64_t>(section, "numberOfRegionsInRow:"_sel, r);
        for (std::int64_t g = 0; g < count; ++g) {
            const rt::Rect frame = rt::send<rt::Rect>(section, "frameOfRegion:inRow:rowFrame:"_sel, g, r, lane);
            data.children.push_back(makeElement({QString::fromLatin1(NSAccessibilityGroupRole),
                                                 hk::qstr(rt::send<Obj>(section, "nameOfRegion:inRow:"_sel, g, r)),
                                                 {}, toScreen(section, frame),
                                                 rt::send<bool>(section, "isRegionSelected:inRow:"_sel, g, r), {}}));
        }
        lanes.push_back(makeElement(std::move(data)));
    }
    const SongRef song = songOf(rt::send<Obj>(rt::send<Obj>(section, "superview"_sel), "songDocument"_sel));
    if (song && song->hasCycle()) {
        const double x0 = std::round(xForBar(song->cycleStartBar)), x1 = std::round(xForBar(song->cycleEndBar));
        const rt::Rect area = toScreen(section, {{x0, 0}, {x1 - x0, kTracksHeight}});
        Obj cycle = makeElement({QString::fromLatin1(NSAccessibilityGroupRole), QStringLiteral("cycle region"), {},
                                 area, false, {}});
        lanes.push_back(makeElement({QString::fromLatin1(NSAccessibilityGroupRole), QStringLiteral("cycle"), {},
                                     area, false, {cycle}}));
    }
    return hk::array(lanes);
}

STANDIN_METHODS(maViewMethods, rt::def<&viewAttribute>("accessibilityAttributeValue:"))
STANDIN_METHODS(accessibilityElementMethods, rt::def<&elementAttribute>("accessibilityAttributeValue:"),
                rt::def<&elementChildren>("accessibilityChildren"), rt::def<&elementRole>("accessibilityRole"),
                rt::def<&elementFrame>("accessibilityFrame"), rt::def<&elementIsSelected>("isSelected"),
                rt::def<&elementIsSelected>("isAccessibilitySelected"))
std::span<const rt::IvarDefinition> accessibilityElementIvars()
{
    static const rt::IvarDefinition table[] = {{"_data", &rt::ivarType<ElementData>()}};
    return table;
}

} // namespace standin
