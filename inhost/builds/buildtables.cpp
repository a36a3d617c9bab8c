#include "buildtables.h"

#include "effectlayerguard.h"
#include "runtime/runtime.h"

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

// Hosts before 10.8 name the grid header getters by the header's top and bottom parts; they take
// the base build's replacing getters in the base order.
const SwapPair kOlderGridHeaderPairs[] = {
    {"topPartBackgroundColor", "customBackgroundColor"},
    {"topPartLineColor", "customLineColor"},
    {"bottomPartBackgroundColor", "customglobalTrackPlaceholderBackgroundColor"},
    {"bottomPartBottomLineColor", "customGlobalTrackPlaceholderBottomLineColor"},
    {"bottomPartGlobalTrackLineColor", "customGlobalTrackPlaceholderLineColor"},
};
const SwapTarget kOlderGridHeaderTargets[] = {{nullptr, kOlderGridHeaderPairs}};
// 10.7.5's trigger colours have fewer getters.
const SwapPair kFewerRowTriggerPairs[] = {
    {"glyphColor", "customGlyphColor"},
    {"glyphHighlightedColor", "customGlyphHighlightedColor"},
    {"backgroundColor", "customBackgroundColor"},
    {"backgroundHighlightedColor", "customBackgroundHighlightedColor"},
    {"mouseoverBackgroundColor", "customMouseoverBackgroundColor"},
    {"mouseoverBackgroundHighlightedColor", "customMouseoverBackgroundHighlightedColor"},
    {"pressedStateBackgroundColor", "customPressedStateBackgroundColor"},
    {"pressedStateBackgroundHighlightedColor", "customPressedStateBackgroundHighlightedColor"},
    {"borderColor", "customBorderColor"},
    {"rowSeparatorColor", "customRowSeparatorColor"},
};
const SwapTarget kFewerRowTriggerTargets[] = {{nullptr, kFewerRowTriggerPairs}};
const SwapPair kFewerSceneTriggerPairs[] = {
    {"foregroundTextColor", "customForegroundTextColor"},
    {"backgroundColor", "customBackgroundColor"},
    {"backgroundSelectedColor", "customBackgroundSelectedColor"},
    {"mouseoverButtonBackgroundColor", "customMouseoverButtonBackgroundColor"},
    {"mouseoverButtonBackgroundColorForFocusScene", "customMouseoverButtonBackgroundColorForFocusScene"},
    {"mousePressedButtonGlyphColor", "customMousePressedButtonGlyphColor"},
    {"buttonGlyphColor", "customButtonGlyphColor"},
    {"borderColor", "customBorderColor"},
};
const SwapTarget kFewerSceneTriggerTargets[] = {{nullptr, kFewerSceneTriggerPairs}};
// Hosts before 10.8: the grid's divider drawing; hosts before 10.7.5: the divider colour classes
// and the column trigger's class getters.
const SwapPair kNodeGridPairs[] = {
    {"fillDividerBackgroundOfRect:inContext:", "customFillDividerBackgroundOfRect:inContext:"}};
const SwapTarget kNodeGridTargets[] = {{nullptr, kNodeGridPairs}};
const SwapPair kDividerColorsPairs[] = {
    {"borderColor", "customBorderColor"},
    {"rowSeparatorColor", "customRowSeparatorColor"},
};
const SwapTarget kDividerColorsTargets[] = {{nullptr, kDividerColorsPairs}};
const SwapPair kDividerNodeColorsPairs[] = {
    {"glyphColor", "customGlyphColor"},
    {"glyphHighlightedColor", "customGlyphHighlightedColor"},
    {"backgroundColor", "customBackgroundColor"},
    {"backgroundHighlightedColor", "customBackgroundHighlightedColor"},
    {"mouseoverBackgroundColor", "customMouseoverBackgroundColor"},
    {"mouseoverBackgroundHighlightedColor", "customMouseoverBackgroundHighlightedColor"},
    {"pressedStateBackgroundColor", "customPressedStateBackgroundColor"},
    {"pressedStateBackgroundHighlightedColor", "customPressedStateBackgroundHighlightedColor"},
};
const SwapTarget kDividerNodeColorsTargets[] = {{nullptr, kDividerNodeColorsPairs}};
const SwapPair kColumnTriggerPairs[] = {
    {"foregroundTextColor", "customForegroundTextColor", true},
    {"backgroundColor", "customBackgroundColor", true},
    {"backgroundSelectedColor", "customBackgroundSelectedColor", true},
    {"mouseoverButtonBackgroundColor", "customMouseoverButtonBackgroundColor", true},
    {"mouseoverButtonBackgroundColorForFocusScene", "customMouseoverButtonBackgroundColorForFocusScene",
     true},
    {"mousePressedButtonGlyphColor", "customMousePressedButtonGlyphColor", true},
    {"buttonGlyphColor", "customButtonGlyphColor", true},
};
const SwapTarget kColumnTriggerTargets[] = {{nullptr, kColumnTriggerPairs}};

// From 11.1: the row trigger colour utility takes the divider's getters; the legend's controller
// logs after adding its elements.
// The scale node colours its ticks when its type is set, not when the fader scale is set up.
const SwapPair kScaleTypePairs[] = {
    {"labelColor", "customLabelColor"},
    {"highlightedLabelColor", "customHighlightedLabelColor"},
    {"setType:", "customSetType:"},
};
const SwapTarget kScaleTypeTargets[] = {{nullptr, kScaleTypePairs}};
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
std::vector<SwapPair> oldestButtonPairs()
{
    std::vector<SwapPair> pairs;
    for (const SwapPair &pair : baseRow("MAButtonNode").targets.front().pairs)
        if (std::string_view(pair.replaced) != "updatePresentationObject:view:")
            pairs.push_back(pair);
    return pairs;
}
// Its planar panner replaces the host's background drawing and leaves drawRect:inContext: alone.
const SwapPair kOldestPlanarPannerPairs[] = {
    {"valueIndicatorColor", "customValueIndicatorColor"},
    {"spreadFillColor", "customSpreadFillColor"},
    {"spreadStrokeColor", "customSpreadStrokeColor"},
    {"drawBackgroundInRect:inContext:", "customDrawBackgroundInRect:inContext:"},
};
const SwapTarget kOldestPlanarPannerTargets[] = {{nullptr, kOldestPlanarPannerPairs}};
const SwapPair kDividerNodePairs[] = {
    {"dividerNodeGlyphColor", "customDividerNodeGlyphColor"},
    {"dividerNodeBackgroundColor", "customDividerNodeBackgroundColor"},
    {"dividerNodeMouseoverBackgroundColor", "customDividerNodeMouseoverBackgroundColor"},
    {"dividerNodePressedStateBackgroundColor", "customDividerNodePressedStateBackgroundColor"},
};
const SwapTarget kDividerNodeTargets[] = {{nullptr, kDividerNodePairs}};
// The divider colour utility's class getters, looked up by name; a host without it is left alone.
const SwapPair kDividerColorUtilityPairs[] = {
    {"basicBackgroundColor", "customBasicBackgroundColor", true},
    {"backgroundMouseoverColor", "customBackgroundMouseoverColor", true},
    {"backgroundPressedStateColor", "customBackgroundPressedStateColor", true},
    {"glyphColor", "customGlyphColor", true},
    {"borderColor", "customBorderColor", true},
};
const SwapTarget kDividerColorUtilityTargets[] = {
    {"LiveLoopsDividerColorUtility", kDividerColorUtilityPairs}};
// The oldest hosts' fader is a slider node.
const SwapPair kSliderPairs[] = {{"updatePresentationObject:view:", "customUpdatePresentationObject:view:"}};
const SwapTarget kSliderTargets[] = {{nullptr, kSliderPairs}};

} // namespace

std::span<const CategoryRow> oldestTable()
{
    static const std::vector<SwapTarget> maViewTargets = oldestMAViewTargets();
    static const std::vector<SwapPair> buttonPairs = oldestButtonPairs();
    static const SwapTarget buttonTargets[] = {{nullptr, buttonPairs}};
    static const std::vector<CategoryRow> all = [] {
        std::vector<CategoryRow> table;
        for (const CategoryRow &row : baseRows(
                 {"NSString", "MATextNode", "MAScaleNode", "MAStripNode", "MAScaleTick", "MAButtonNode",
                  "MAPlanarPannerNode", "MADisplayNode", "_MAStereoPannerSpreadNode", "MAEQThumbnailNode",
                  "MAKnobNode", "MAStereoPannerNode", "_MAStereoPannerCapNode", "_MACapNode", "MATextField",
                  "MANodeView", "MAGainReductionMeterNode", "MALevelNodeBackgroundTextureCache"})) {
            const std::string_view name(row.categoryClass);
            if (name == "MAButtonNode")
                table.push_back({"MAButtonNode", buttonTargets});
            else if (name == "MAPlanarPannerNode")
                table.push_back({"MAPlanarPannerNode", kOldestPlanarPannerTargets});
            else if (name == "MANodeView")
                table.push_back({"MANodeView", kOldestNodeViewTargets});
            else
                table.push_back(row);
        }
        table.push_back({"MANodeGridViewDrawingUtility", kNodeGridTargets});
        table.push_back({"MALiveLoopsColumnTriggerNode", kColumnTriggerTargets});
        table.push_back({"MALiveLoopsDividerNode", kDividerNodeTargets});
        table.push_back({"MAView", maViewTargets});
        table.push_back({"NSObject", kDividerColorUtilityTargets});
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
    static const std::vector<CategoryRow> rows = [] {
        std::vector<CategoryRow> all = baseRowsUpToTextureCache();
        all.push_back(baseRow("LiveLoopsDividerHeaderAndFooterColors"));
        all.push_back({"LiveLoopsGridHeaderColors", kOlderGridHeaderTargets});
        all.push_back({"MALiveLoopsDividerNodeColors", kDividerNodeColorsTargets});
        all.push_back({"MALiveLoopsDividerColors", kDividerColorsTargets});
        all.push_back({"MALiveLoopsColumnTriggerNode", kColumnTriggerTargets});
        all.push_back({"MANodeGridViewDrawingUtility", kNodeGridTargets});
        for (const CategoryRow &row : baseRows({"MATextFieldCell", "NSViewController", "MAKitView",
                                                "MAPopUpButtonCell", "MAFaderNode", "MAShapeNode"}))
            all.push_back(row);
        return all;
    }();
    return rows;
}

std::span<const CategoryRow> table10_7_5()
{
    static const std::vector<CategoryRow> rows = [] {
        std::vector<CategoryRow> all = baseRowsUpToTextureCache();
        all.push_back(baseRow("LiveLoopsDividerHeaderAndFooterColors"));
        all.push_back({"LiveLoopsGridHeaderColors", kOlderGridHeaderTargets});
        all.push_back({"LiveLoopsRowTriggerColors", kFewerRowTriggerTargets});
        all.push_back({"MANodeGridViewDrawingUtility", kNodeGridTargets});
        all.push_back({"LiveLoopsSceneTriggerColors", kFewerSceneTriggerTargets});
        for (const CategoryRow &row : baseRows({"MATextFieldCell", "NSViewController", "MAKitView",
                                                "MAPopUpButtonCell", "MAFaderNode", "MAShapeNode"}))
            all.push_back(row);
        return all;
    }();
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
                row = {"MAScaleNode", kScaleTypeTargets};
        // From 12.3 MAView's installation guards the host's effect layer views first. MAView,
        // MAStripNode and NSButton ask the selected-theme gate again when sent.
        for (CategoryRow &row : all) {
            const std::string_view name(row.categoryClass);
            if (name == "MAView")
                row.installFirst = &installEffectLayerGuard;
            row.asksGate = name == "MAView" || name == "MAStripNode" || name == "NSButton";
        }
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
