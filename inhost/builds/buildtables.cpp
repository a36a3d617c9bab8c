#include "buildtables.h"

#include "effectlayerguard.h"
#include "runtime/runtime.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace helperbuilds {

namespace {

using bundle::CategoryRow;
using bundle::SwapPair;
using bundle::SwapTarget;

// The base build's row of a category class; every name given here is in that table.
const CategoryRow &baseRow(std::string_view categoryClass)
{
    for (const CategoryRow &row : bundle::categoryTable()) {
        if (categoryClass == row.categoryClass)
            return row;
    }
    std::abort();
}

std::vector<CategoryRow> baseRows(std::initializer_list<const char *> categoryClasses)
{
    std::vector<CategoryRow> rows;
    for (const char *name : categoryClasses)
        rows.push_back(baseRow(name));
    return rows;
}

// The base build's rows 1 to 30: NSString (when track colours back the strips) and MAView up to
// MALevelNodeBackgroundTextureCache.
std::vector<CategoryRow> baseRowsUpToTextureCache()
{
    std::vector<CategoryRow> rows;
    for (const CategoryRow &row : bundle::categoryTable()) {
        rows.push_back(row);
        if (std::string_view(row.categoryClass) == "MALevelNodeBackgroundTextureCache")
            break;
    }
    return rows;
}

// The base row's pair of each of these replaced selectors, in the order given; every one is in
// the row's own-class target.
std::vector<SwapPair> basePairs(std::string_view categoryClass,
                                std::initializer_list<std::string_view> replaced)
{
    const std::span<const SwapPair> row = baseRow(categoryClass).targets.front().pairs;
    std::vector<SwapPair> pairs;
    for (std::string_view name : replaced) {
        const auto it =
            std::find_if(row.begin(), row.end(), [&](const SwapPair &p) { return name == p.replaced; });
        if (it == row.end())
            std::abort();
        pairs.push_back(*it);
    }
    return pairs;
}

// The base row's pairs up to the first one replacing `last`, in the base order.
std::vector<SwapPair> basePairsUpTo(std::string_view categoryClass, std::string_view last)
{
    std::vector<SwapPair> pairs;
    for (const SwapPair &pair : baseRow(categoryClass).targets.front().pairs) {
        pairs.push_back(pair);
        if (last == pair.replaced)
            return pairs;
    }
    std::abort();
}

std::vector<SwapPair> asClassMethods(std::vector<SwapPair> pairs)
{
    for (SwapPair &pair : pairs)
        pair.classMethod = true;
    return pairs;
}

std::vector<SwapPair> followedBy(std::vector<SwapPair> pairs, std::initializer_list<SwapPair> more)
{
    pairs.insert(pairs.end(), more);
    return pairs;
}

// Hosts before 10.8 name the grid header getters by the header's top and bottom parts; they take
// the base build's replacing getters in the base order.
std::vector<SwapPair> olderGridHeaderPairs()
{
    const char *const olderNames[] = {"topPartBackgroundColor", "topPartLineColor",
                                      "bottomPartBackgroundColor", "bottomPartBottomLineColor",
                                      "bottomPartGlobalTrackLineColor"};
    const std::span<const SwapPair> base = baseRow("LiveLoopsGridHeaderColors").targets.front().pairs;
    if (base.size() != std::size(olderNames))
        std::abort();
    std::vector<SwapPair> pairs(base.begin(), base.end());
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i].replaced = olderNames[i];
    return pairs;
}

// A derived pair list with its one own-class target, made at first use and kept for the process
// (rows hold spans).
struct DerivedTarget
{
    std::vector<SwapPair> pairs;
    SwapTarget targets[1];

    explicit DerivedTarget(std::vector<SwapPair> derived, const char *hostClassName = nullptr)
        : pairs(std::move(derived)), targets{{hostClassName, pairs}}
    {}
    DerivedTarget(const DerivedTarget &) = delete;
    DerivedTarget &operator=(const DerivedTarget &) = delete;
};

std::span<const SwapTarget> olderGridHeaderTargets()
{
    static const DerivedTarget derived(olderGridHeaderPairs());
    return derived.targets;
}
// 10.7.5's trigger colours have fewer getters: up to the row separator, without its highlighted
// forms, and the scene trigger's up to the border.
std::span<const SwapTarget> fewerRowTriggerTargets()
{
    static const DerivedTarget derived(basePairs(
        "LiveLoopsRowTriggerColors",
        {"glyphColor", "glyphHighlightedColor", "backgroundColor", "backgroundHighlightedColor",
         "mouseoverBackgroundColor", "mouseoverBackgroundHighlightedColor", "pressedStateBackgroundColor",
         "pressedStateBackgroundHighlightedColor", "borderColor", "rowSeparatorColor"}));
    return derived.targets;
}
std::span<const SwapTarget> fewerSceneTriggerTargets()
{
    static const DerivedTarget derived(basePairsUpTo("LiveLoopsSceneTriggerColors", "borderColor"));
    return derived.targets;
}
// Hosts before 10.8: the grid's divider drawing; hosts before 10.7.5: the divider colour classes
// (the row trigger's getters) and the column trigger's class getters (the scene trigger's).
const SwapPair kNodeGridPairs[] = {
    {"fillDividerBackgroundOfRect:inContext:", "customFillDividerBackgroundOfRect:inContext:"}};
const SwapTarget kNodeGridTargets[] = {{nullptr, kNodeGridPairs}};
std::span<const SwapTarget> dividerColorsTargets()
{
    static const DerivedTarget derived(
        basePairs("LiveLoopsRowTriggerColors", {"borderColor", "rowSeparatorColor"}));
    return derived.targets;
}
std::span<const SwapTarget> dividerNodeColorsTargets()
{
    static const DerivedTarget derived(
        basePairsUpTo("LiveLoopsRowTriggerColors", "pressedStateBackgroundHighlightedColor"));
    return derived.targets;
}
std::span<const SwapTarget> columnTriggerTargets()
{
    static const DerivedTarget derived(
        asClassMethods(basePairsUpTo("LiveLoopsSceneTriggerColors", "buttonGlyphColor")));
    return derived.targets;
}

// From 11.1: the row trigger colour utility takes the divider's getters; the legend's controller
// logs after adding its elements.
// The scale node colours its ticks when its type is set, not when the fader scale is set up.
std::span<const SwapTarget> scaleTypeTargets()
{
    static const DerivedTarget derived(followedBy(
        basePairs("MAScaleNode", {"labelColor", "highlightedLabelColor"}), {{"setType:", "customSetType:"}}));
    return derived.targets;
}
const SwapPair kLegendControllerPairs[] = {{"addElements", "customAddElements"}};
const SwapTarget kLegendControllerTargets[] = {{nullptr, kLegendControllerPairs}};

const char *const kCommonBound[] = {
    "MAView",
    "MATextNode",
    "MAScaleNode",
    "MAStripNode",
    "MAScaleTick",
    "MAButtonNode",
    "MAPlanarPannerNode",
    "MADisplayNode",
    "_MAStereoPannerSpreadNode",
    "MAEQThumbnailNode",
    "MAKnobNode",
    "MAStereoPannerNode",
    "_MAStereoPannerCapNode",
    "_MACapNode",
    "MATextField",
    "MANodeView",
    "MAGainReductionMeterNode",
    "MALevelNodeBackgroundTextureCache",
    "MATextFieldCell",
    "MAPopUpButton",
    "MAPopUpButtonCell",
    "MAShapeNode",
};
// The mixer framework and the loop browser's kit classes (from 10.7).
const char *const kKitBound[] = {
    "MASymbolButtonNode",
    "MAKitTableView",
    "MAKitTabView",
    "MAKitOutlineView",
    "MASplitView",
    "MALoopBrowserSegmentedTextLabelCell",
    "MAKitView",
    "MAFaderNode",
    "LiveLoopsGridHeaderColors",
    "LiveLoopsDividerHeaderAndFooterColors",
};
const char *const kOldestOwnBound[] = {"MANodeGridViewDrawingUtility", "MALiveLoopsColumnTriggerNode",
                                       "MALiveLoopsDividerNode", "MASliderNode"};
const char *const k10_7OwnBound[] = {"MANodeGridViewDrawingUtility", "MALiveLoopsDividerColors",
                                     "MALiveLoopsDividerNodeColors", "MALiveLoopsColumnTriggerNode"};
const char *const k10_7_5OwnBound[] = {"LiveLoopsRowTriggerColors", "LiveLoopsSceneTriggerColors",
                                       "MANodeGridViewDrawingUtility"};
const char *const k10_8OwnBound[] = {"LiveLoopsRowTriggerColors", "LiveLoopsSceneTriggerColors",
                                     "LiveLoopsGeneralColors", "LiveLoopsGridClockColors", "MixerLegendView"};
const char *const k11_1OwnBound[] = {"LiveLoopsRowTriggerColorUtility", "MixerLegendViewController",
                                     "MAImageNode"};

std::vector<const char *> joined(std::initializer_list<std::span<const char *const>> parts)
{
    std::vector<const char *> all;
    for (std::span<const char *const> part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The oldest build's own rows.
// Its MAView installs the document background and then the arrange contents swaps; the track
// headers' drawing comes from setWantsLayer:, and there is no global tracks swap.
std::vector<SwapTarget> oldestMAViewTargets()
{
    std::vector<SwapTarget> targets;
    for (const char *name : {"CLgDocwContentView", "ArrangeContentsSectionView"})
        for (const SwapTarget &target : baseRow("MAView").targets)
            if (target.hostClassName && std::string_view(target.hostClassName) == name)
                targets.push_back(target);
    return targets;
}
// Its mixer contents view is swapped when the first one is made.
const SwapPair kOldestNodeViewPairs[] = {{"initWithFrame:", "customInitWithFrame:"}};
const SwapTarget kOldestNodeViewTargets[] = {{nullptr, kOldestNodeViewPairs}};
// Its buttons do not refresh on presentation updates.
std::span<const SwapTarget> oldestButtonTargets()
{
    static const DerivedTarget derived = [] {
        std::vector<SwapPair> pairs;
        for (const SwapPair &pair : baseRow("MAButtonNode").targets.front().pairs)
            if (std::string_view(pair.replaced) != "updatePresentationObject:view:")
                pairs.push_back(pair);
        return DerivedTarget(std::move(pairs));
    }();
    return derived.targets;
}
// Its planar panner replaces the host's background drawing and leaves drawRect:inContext: alone.
std::span<const SwapTarget> oldestPlanarPannerTargets()
{
    static const DerivedTarget derived(
        followedBy(basePairsUpTo("MAPlanarPannerNode", "spreadStrokeColor"),
                   {{"drawBackgroundInRect:inContext:", "customDrawBackgroundInRect:inContext:"}}));
    return derived.targets;
}
const SwapPair kDividerNodePairs[] = {
    {"dividerNodeGlyphColor", "customDividerNodeGlyphColor"},
    {"dividerNodeBackgroundColor", "customDividerNodeBackgroundColor"},
    {"dividerNodeMouseoverBackgroundColor", "customDividerNodeMouseoverBackgroundColor"},
    {"dividerNodePressedStateBackgroundColor", "customDividerNodePressedStateBackgroundColor"},
};
const SwapTarget kDividerNodeTargets[] = {{nullptr, kDividerNodePairs}};
// The divider colour utility's class getters (the divider colours'), looked up by name; a host
// without it is left alone.
std::span<const SwapTarget> dividerColorUtilityTargets()
{
    static const DerivedTarget derived(
        asClassMethods(basePairs("LiveLoopsDividerHeaderAndFooterColors",
                                 {"basicBackgroundColor", "backgroundMouseoverColor",
                                  "backgroundPressedStateColor", "glyphColor", "borderColor"})),
        "LiveLoopsDividerColorUtility");
    return derived.targets;
}
// The oldest hosts' fader is a slider node.
const SwapPair kSliderPairs[] = {{"updatePresentationObject:view:", "customUpdatePresentationObject:view:"}};
const SwapTarget kSliderTargets[] = {{nullptr, kSliderPairs}};

// The 10.7 and 10.7.5 builds: the base rows up to the texture cache, the divider header and footer
// and the older grid header, the build's own Live Loops rows, then the base's last rows.
std::vector<CategoryRow> olderLiveLoopsTable(std::initializer_list<CategoryRow> ownRows)
{
    std::vector<CategoryRow> all = baseRowsUpToTextureCache();
    all.push_back(baseRow("LiveLoopsDividerHeaderAndFooterColors"));
    all.push_back({"LiveLoopsGridHeaderColors", olderGridHeaderTargets()});
    all.insert(all.end(), ownRows);
    for (const CategoryRow &row : baseRows({"MATextFieldCell", "NSViewController", "MAKitView",
                                            "MAPopUpButtonCell", "MAFaderNode", "MAShapeNode"}))
        all.push_back(row);
    return all;
}

} // namespace

std::span<const CategoryRow> oldestTable()
{
    static const std::vector<SwapTarget> maViewTargets = oldestMAViewTargets();
    static const std::vector<CategoryRow> all = [] {
        std::vector<CategoryRow> table;
        for (const CategoryRow &row : baseRows(
                 {"NSString", "MATextNode", "MAScaleNode", "MAStripNode", "MAScaleTick", "MAButtonNode",
                  "MAPlanarPannerNode", "MADisplayNode", "_MAStereoPannerSpreadNode", "MAEQThumbnailNode",
                  "MAKnobNode", "MAStereoPannerNode", "_MAStereoPannerCapNode", "_MACapNode", "MATextField",
                  "MANodeView", "MAGainReductionMeterNode", "MALevelNodeBackgroundTextureCache"})) {
            const std::string_view name(row.categoryClass);
            if (name == "MAButtonNode")
                table.push_back({"MAButtonNode", oldestButtonTargets()});
            else if (name == "MAPlanarPannerNode")
                table.push_back({"MAPlanarPannerNode", oldestPlanarPannerTargets()});
            else if (name == "MANodeView")
                table.push_back({"MANodeView", kOldestNodeViewTargets});
            else
                table.push_back(row);
        }
        table.push_back({"MANodeGridViewDrawingUtility", kNodeGridTargets});
        table.push_back({"MALiveLoopsColumnTriggerNode", columnTriggerTargets()});
        table.push_back({"MALiveLoopsDividerNode", kDividerNodeTargets});
        table.push_back({"MAView", maViewTargets});
        table.push_back({"NSObject", dividerColorUtilityTargets()});
        for (const CategoryRow &row : baseRows({"MATextFieldCell", "MAPopUpButton", "MAPopUpButtonCell"}))
            table.push_back(row);
        table.push_back({"MASliderNode", kSliderTargets});
        table.push_back(baseRow("MAShapeNode"));
        return table;
    }();
    return all;
}

std::span<const CategoryRow> table10_7()
{
    static const std::vector<CategoryRow> rows =
        olderLiveLoopsTable({{"MALiveLoopsDividerNodeColors", dividerNodeColorsTargets()},
                             {"MALiveLoopsDividerColors", dividerColorsTargets()},
                             {"MALiveLoopsColumnTriggerNode", columnTriggerTargets()},
                             {"MANodeGridViewDrawingUtility", kNodeGridTargets}});
    return rows;
}

std::span<const CategoryRow> table10_7_5()
{
    static const std::vector<CategoryRow> rows =
        olderLiveLoopsTable({{"LiveLoopsRowTriggerColors", fewerRowTriggerTargets()},
                             {"MANodeGridViewDrawingUtility", kNodeGridTargets},
                             {"LiveLoopsSceneTriggerColors", fewerSceneTriggerTargets()}});
    return rows;
}

std::span<const CategoryRow> table10_8()
{
    return bundle::categoryTable();
}

std::span<const CategoryRow> table11_1()
{
    static const std::vector<CategoryRow> rows = [] {
        std::vector<CategoryRow> all = baseRowsUpToTextureCache();
        for (CategoryRow &row : all)
            if (std::string_view(row.categoryClass) == "MAScaleNode")
                row = {"MAScaleNode", scaleTypeTargets()};
        // From 12.3 MAView's installation guards the host's effect layer views first.
        for (CategoryRow &row : all)
            if (std::string_view(row.categoryClass) == "MAView")
                row.installFirst = &installEffectLayerGuard;
        for (const CategoryRow &row :
             baseRows({"LiveLoopsGridHeaderColors", "LiveLoopsGeneralColors", "LiveLoopsGridClockColors",
                       "LiveLoopsDividerHeaderAndFooterColors", "LiveLoopsSceneTriggerColors",
                       "LiveLoopsRowTriggerColors"}))
            all.push_back(row);
        all.push_back(
            {"LiveLoopsRowTriggerColorUtility", baseRow("LiveLoopsDividerHeaderAndFooterColors").targets});
        for (const CategoryRow &row :
             baseRows({"MixerLegendView", "NSView", "MAShapeNode", "MATextFieldCell", "NSViewController",
                       "MAKitView", "MAPopUpButtonCell", "MAFaderNode"}))
            all.push_back(row);
        all.push_back({"MixerLegendViewController", kLegendControllerTargets});
        return all;
    }();
    return rows;
}

std::span<const CategoryRow> table11_1From11_2()
{
    static const SwapPair legendPairs[] = {{"legendItemForIdentifier:", "customLegendItemForIdentifier:"}};
    static const std::vector<SwapTarget> controllerTargets = [] {
        std::vector<SwapTarget> targets = {{"CLgRupertContentsViewController", legendPairs}};
        for (const SwapTarget &target : baseRow("NSViewController").targets)
            targets.push_back(target);
        return targets;
    }();
    // The entry sends this once; the class exists only from 11.2, so it has no once token.
    static const SwapPair scalePairs[] = {
        {"updatePresentationObject:view:", "customUpdatePresentationObject:view:"}};
    static const SwapTarget scaleTargets[] = {{"MAGUI.MADynamicScaleNode", scalePairs, false}};
    static const std::vector<CategoryRow> rows = [] {
        std::vector<CategoryRow> all;
        for (const CategoryRow &row : table11_1()) {
            if (std::string_view(row.categoryClass) == "NSViewController")
                all.push_back({"NSViewController", controllerTargets});
            else
                all.push_back(row);
        }
        all.push_back({"MAImageNode", scaleTargets});
        return all;
    }();
    return rows;
}

std::span<const char *const> oldestBoundClasses()
{
    static const std::vector<const char *> classes = joined({kCommonBound, kOldestOwnBound});
    return classes;
}

std::span<const char *const> boundClasses10_7()
{
    static const std::vector<const char *> classes = joined({kCommonBound, kKitBound, k10_7OwnBound});
    return classes;
}

std::span<const char *const> boundClasses10_7_5()
{
    static const std::vector<const char *> classes = joined({kCommonBound, kKitBound, k10_7_5OwnBound});
    return classes;
}

std::span<const char *const> boundClasses10_8()
{
    static const std::vector<const char *> classes = joined({kCommonBound, kKitBound, k10_8OwnBound});
    return classes;
}

std::span<const char *const> boundClasses11_1()
{
    static const std::vector<const char *> classes =
        joined({kCommonBound, kKitBound, k10_8OwnBound, k11_1OwnBound});
    return classes;
}

const char *firstMissingClass(std::span<const char *const> classes)
{
    for (const char *name : classes) {
        if (!rt::lookUpClass(name))
            return name;
    }
    return nullptr;
}

} // namespace helperbuilds
