#include "categorytable.h"

#include "hostkit/objects.h"
#include "themeutility.h"
#include "utility.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace bundle {

namespace {

using rt::operator""_sel;

const SwapPair kNSStringPairs[] = {
    {"localizedStringWithFormat:", "customLocalizedStringWithFormat:", true},
};
const SwapTarget kNSStringTargets[] = {{nullptr, kNSStringPairs}};

const SwapPair kArrangeHeaderPairs[] = {{"drawRect:", "customDrawRect:"}};
const SwapPair kArrangeContentsPairs[] = {
    {"drawRect:", "customArrangeContentsDrawRect:"},
    {"viewDidMoveToWindow", "qorv_viewDidMoveToWindow"},
    {"dealloc", "qorv_dealloc"},
};
const SwapPair kGlobalTracksPairs[] = {{"drawRect:", "customGlobalTracksContentsDrawRect:"}};
const SwapPair kDocwContentPairs[] = {{"backgroundColor", "clgDocwContentViewBackgroundColor"}};
const SwapTarget kMAViewTargets[] = {
    {"ArrangeTrackHeaderSectionView", kArrangeHeaderPairs},
    {"ArrangeContentsSectionView", kArrangeContentsPairs},
    {"CLgSectionView", kGlobalTracksPairs},
    {"CLgDocwContentView", kDocwContentPairs},
};

const SwapPair kTextNodePairs[] = {
    {"foregroundColor", "customForegroundColor"},
    {"setBackgroundColor:", "customSetBackgroundColor:"},
    {"backgroundColor", "customBackgroundColor"},
};
const SwapTarget kTextNodeTargets[] = {{nullptr, kTextNodePairs}};
const SwapPair kScaleNodePairs[] = {
    {"labelColor", "customLabelColor"},
    {"highlightedLabelColor", "customHighlightedLabelColor"},
    {"setUpFaderScale:", "customSetUpFaderScale:"},
};
const SwapTarget kScaleNodeTargets[] = {{nullptr, kScaleNodePairs}};
const SwapPair kStripNodePairs[] = {
    {"willUpdatePresentationObject", "customWillUpdatePresentationObject"},
    {"backgroundColor", "customBackgroundColor"},
    {"highlightedBackgroundColor", "customHighlightedBackgroundColor"},
    {"borderColor", "customBorderColor"},
    {"cachedElementTitleImageForLocalizedTitle:imageSize:scale:",
     "customCachedElementTitleImageForLocalizedTitle:imageSize:scale:"},
    {"drawSlotFrame:inContext:", "customDrawSlotFrame:inContext:"},
    {"drawKnobFrame:inContext:", "customDrawKnobFrame:inContext:"},
};
const SwapTarget kStripNodeTargets[] = {{nullptr, kStripNodePairs}};
const SwapPair kScaleTickPairs[] = {
    {"scaleTickWithType:color:highlightedColor:defaultYPosition:label:",
     "customScaleTickWithType:color:highlightedColor:defaultYPosition:label:", true},
    {"scaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:",
     "customScaleInfinityTickWithType:color:highlightedColor:defaultYPosition:label:", true},
};
const SwapTarget kScaleTickTargets[] = {{nullptr, kScaleTickPairs}};
const SwapPair kButtonNodePairs[] = {
    {"setForegroundColor:", "customSetForegroundColor:"},
    {"foregroundColor", "customForegroundColor"},
    {"attributedTitleForState:", "customAttributedTitleForState:"},
    {"setAssetSetPath:", "customSetAssetSetPath:"},
    {"numberOfSegments", "customNumberOfSegments"},
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:"},
    {"setRepresentedObject:", "customSetRepresentedObject:"},
    {"imageForState:", "customimageForState:"},
};
const SwapTarget kButtonNodeTargets[] = {{nullptr, kButtonNodePairs}};
const SwapPair kPlanarPannerPairs[] = {
    {"valueIndicatorColor", "customValueIndicatorColor"},
    {"spreadFillColor", "customSpreadFillColor"},
    {"spreadStrokeColor", "customSpreadStrokeColor"},
    {"drawRect:inContext:", "customDrawRect:inContext:"},
};
const SwapTarget kPlanarPannerTargets[] = {{nullptr, kPlanarPannerPairs}};
const SwapPair kDisplayNodePairs[] = {{"setTextColor:", "customSetTextColor:"}};
const SwapTarget kDisplayNodeTargets[] = {{nullptr, kDisplayNodePairs}};
const SwapPair kStereoSpreadPairs[] = {
    {"fillColor", "customFillColor"},
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
};
const SwapTarget kStereoSpreadTargets[] = {{nullptr, kStereoSpreadPairs}};
const SwapPair kEQThumbnailPairs[] = {{"drawTitleInRect:inContext:", "customDrawTitleInRect:inContext:"}};
const SwapTarget kEQThumbnailTargets[] = {{nullptr, kEQThumbnailPairs}};
const SwapPair kKnobNodePairs[] = {
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
    {"fillColor", "customFillColor"},
    {"drawRect:inContext:", "customDrawRect:inContext:"},
};
const SwapTarget kKnobNodeTargets[] = {{nullptr, kKnobNodePairs}};
const SwapPair kStereoPannerPairs[] = {
    {"drawRect:inContext:", "customDrawRect:inContext:"},
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
};
const SwapTarget kStereoPannerTargets[] = {{nullptr, kStereoPannerPairs}};
const SwapPair kCapNodePairs[] = {
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
    {"drawCapInRect:inContext:flipped:", "customDrawCapInRect:inContext:flipped:"},
};
const SwapTarget kStereoPannerCapTargets[] = {{nullptr, kCapNodePairs}};
const SwapTarget kCapNodeTargets[] = {{nullptr, kCapNodePairs, false}};
const SwapPair kTextFieldPairs[] = {{"viewDidMoveToWindow", "customViewDidMoveToWindow"}};
const SwapTarget kTextFieldTargets[] = {{nullptr, kTextFieldPairs}};
const SwapPair kRupertContentsPairs[] = {
    {"backgroundColor", "mixerBackgroundColor"},
    {"viewWillMoveToWindow:", "customViewWillMoveToWindow:"},
};
const SwapTarget kNodeViewTargets[] = {{"CLgRupertContentsView", kRupertContentsPairs}};
const SwapPair kSymbolButtonPairs[] = {
    {"setForegroundColor:", "customSetForegroundColor:"},
    {"setSymbol:", "customSetSymbol:"},
};
const SwapTarget kSymbolButtonTargets[] = {{nullptr, kSymbolButtonPairs}};
const SwapPair kGainReductionPairs[] = {
    {"backgroundFillColor", "customBackgroundFillColor"},
    {"fillColor", "customFillColor"},
};
const SwapTarget kGainReductionTargets[] = {{nullptr, kGainReductionPairs}};
const SwapPair kTextureCachePairs[] = {
    {"backgroundTextureNamed:withSize:constentScale:", "customBackgroundTextureNamed:withSize:constentScale:", true},
};
const SwapTarget kTextureCacheTargets[] = {{nullptr, kTextureCachePairs}};
const SwapPair kLegendViewPairs[] = {{"backgroundColor", "customBackgroundColor"}};
const SwapTarget kLegendViewTargets[] = {{nullptr, kLegendViewPairs}};
const SwapPair kNotePadPairs[] = {{"backgroundColor", "notePadViewBackgroundColor"}};
const SwapPair kNotesListPairs[] = {{"drawRect:", "clgDocwNotesListViewDrawRect:"}};
const SwapTarget kNotesAreaTargets[] = {
    {"NotePadBackgroundView", kNotePadPairs},
    {"CLgDocwNotesListView", kNotesListPairs},
};
const SwapPair kFaderNodePairs[] = {{"updatePresentationObject:view:", "customUpdatePresentationObject:view:"}};
const SwapTarget kFaderNodeTargets[] = {{nullptr, kFaderNodePairs}};
const SwapPair kShapeNodePairs[] = {
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
};
const SwapTarget kShapeNodeTargets[] = {{nullptr, kShapeNodePairs, false}};

// Later rows follow in their order after the first.
const CategoryRow kCategoryTable[] = {
    {"NSString", kNSStringTargets, CategoryRow::Condition::TrackColorAsArrangeStripBackground},
    {"MAView", kMAViewTargets},
    {"MATextNode", kTextNodeTargets},
    {"MAScaleNode", kScaleNodeTargets},
    {"MAStripNode", kStripNodeTargets},
    {"MAScaleTick", kScaleTickTargets},
    {"MAButtonNode", kButtonNodeTargets},
    {"MAPlanarPannerNode", kPlanarPannerTargets},
    {"MADisplayNode", kDisplayNodeTargets},
    {"_MAStereoPannerSpreadNode", kStereoSpreadTargets},
    {"MAEQThumbnailNode", kEQThumbnailTargets},
    {"MAKnobNode", kKnobNodeTargets},
    {"MAStereoPannerNode", kStereoPannerTargets},
    {"_MAStereoPannerCapNode", kStereoPannerCapTargets},
    {"_MACapNode", kCapNodeTargets},
    {"MATextField", kTextFieldTargets},
    {"MANodeView", kNodeViewTargets},
    {"MASymbolButtonNode", kSymbolButtonTargets},
    {"MAGainReductionMeterNode", kGainReductionTargets},
    {"MALevelNodeBackgroundTextureCache", kTextureCacheTargets},
    {"MixerLegendView", kLegendViewTargets},
    {"NSView", kNotesAreaTargets},
    {"MAFaderNode", kFaderNodeTargets},
    {"MAShapeNode", kShapeNodeTargets},
};

std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Category class name -> its row.
std::map<std::string, const CategoryRow *, std::less<>> &registeredRows()
{
    static std::map<std::string, const CategoryRow *, std::less<>> rows;
    return rows;
}

// One once token per target class, for the life of the process.
rt::OnceToken &onceTokenFor(rt::Class *target)
{
    static std::map<rt::Class *, std::unique_ptr<rt::OnceToken>> tokens;
    const std::lock_guard lock(registryMutex());
    std::unique_ptr<rt::OnceToken> &token = tokens[target];
    if (!token)
        token = std::make_unique<rt::OnceToken>();
    return *token;
}

void installPairs(rt::Class *target, std::span<const SwapPair> pairs, const InstallOptions &options)
{
    for (const SwapPair &pair : pairs) {
        if (pair.imagesOnly && !options.useImagesToDraw)
            continue;
        if (pair.classMethod)
            swizzleClassMethod(target->metaclass(), rt::sel(pair.replaced), rt::sel(pair.replacing));
        else
            swizzleInstanceMethod(target, rt::sel(pair.replaced), rt::sel(pair.replacing));
    }
}

InstallOptions currentOptions()
{
    InstallOptions options;
    options.useTrackColorAsArrangeStripBackground =
        ThemeUtility::shared().useTrackColorAsArrangeStripBackground();
    options.useImagesToDraw = ThemeUtility::shared().useImagesToDraw();
    return options;
}

void addSwizzleMethod(rt::Class *self, rt::Sel)
{
    const CategoryRow *row = nullptr;
    {
        const std::lock_guard lock(registryMutex());
        const auto it = registeredRows().find(self->name());
        if (it != registeredRows().end())
            row = it->second;
    }
    if (row)
        installRow(*row, currentOptions());
}

const rt::MethodDefinition kAddSwizzleMethod[] = {rt::def<&addSwizzleMethod>("addSwizzleMethod")};

} // namespace

std::span<const CategoryRow> categoryTable()
{
    return kCategoryTable;
}

void installRow(const CategoryRow &row, const InstallOptions &options)
{
    rt::Class *own = rt::lookUpClass(row.categoryClass);
    for (const SwapTarget &target : row.targets) {
        rt::Class *cls = target.hostClassName ? rt::lookUpClass(target.hostClassName) : own;
        if (!cls)
            continue;
        if (target.onceToken)
            rt::once(onceTokenFor(cls), [&] { installPairs(cls, target.pairs, options); });
        else
            installPairs(cls, target.pairs, options);
    }
}

void registerRows(std::span<const CategoryRow> rows)
{
    for (const CategoryRow &row : rows) {
        {
            const std::lock_guard lock(registryMutex());
            registeredRows()[row.categoryClass] = &row;
        }
        rt::addCategory({row.categoryClass, "ThemeSupport", {}, kAddSwizzleMethod});
    }
}

void installRows(std::span<const CategoryRow> rows, const InstallOptions &options)
{
    for (const CategoryRow &row : rows) {
        if (row.condition == CategoryRow::Condition::TrackColorAsArrangeStripBackground &&
            !options.useTrackColorAsArrangeStripBackground)
            continue;
        if (rt::Class *cls = rt::lookUpClass(row.categoryClass))
            rt::send(cls, "addSwizzleMethod"_sel);
    }
}

} // namespace bundle
