/*
 * Holds static tables that pair host selectors with replacement selectors and installs them by
 * exchanging methods through the runtime. registerRows stores each row under its class name and
 * gives that class addSwizzleMethod; installRows then sends this message in table order, and the
 * handler finds the row again by the receiver's name and hands it to installRow. Registration
 * therefore has to come before installation. The row map, the once tokens and the remembered class
 * lookups are process-wide statics behind one mutex, which is released before a swap runs.
 */
#include "categorytable.h"

#include "hostkit/objects.h"
#include "loaderclass.h"
#include "themeutility.h"
#include "utility.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace bundle {

namespace {

using rt::operator""_sel;

// The third member set to true marks a class method, so the swap is made on the metaclass. Without
// it the selector would be looked for among the instance methods.
const SwapPair kNSStringPairs[] = {
    {"localizedStringWithFormat:", "customLocalizedStringWithFormat:", true},
};
// A null class name makes installRow use the row's own category class. The span only points at the
// pairs array, so the array needs static storage like the table itself.
const SwapTarget kNSStringTargets[] = {{nullptr, kNSStringPairs}};

const SwapPair kArrangeHeaderPairs[] = {{"drawRect:", "customDrawRect:"}};
// All pairs of a target are swapped in one pass, in this order and behind one once token, so they
// go in together on the first send.
const SwapPair kArrangeContentsPairs[] = {
    {"drawRect:", "customArrangeContentsDrawRect:"},
    {"viewDidMoveToWindow", "qorv_viewDidMoveToWindow"},
    {"dealloc", "qorv_dealloc"},
};
const SwapPair kGlobalTracksPairs[] = {{"drawRect:", "customGlobalTracksContentsDrawRect:"}};
const SwapPair kDocwContentPairs[] = {{"backgroundColor", "clgDocwContentViewBackgroundColor"}};
// One MAView row reaches four other classes here, and MAView itself gets no swap. Each class is
// looked up by its name and has its own once token, so a missing one leaves the remaining targets
// unaffected.
const SwapTarget kMAViewTargets[] = {
    {"ArrangeTrackHeaderSectionView", kArrangeHeaderPairs},
    {"ArrangeContentsSectionView", kArrangeContentsPairs},
    {"CLgSectionView", kGlobalTracksPairs},
    {"CLgDocwContentView", kDocwContentPairs},
};

// The browser, library and toolbar rows and the Live Loops rows.
const SwapPair kNSColorPairs[] = {
    {"colorWithCatalogName:colorName:", "customColorWithCatalogName:colorName:", true},
    {"stepSequencerRowHeadersBackgroundColor", "customStepSequencerBackgroundColor", true},
};
// Both colour pairs are class methods, so this target changes the metaclass of NSColor and leaves
// its instance methods alone.
const SwapTarget kNSColorTargets[] = {{nullptr, kNSColorPairs}};
const SwapPair kKitTablePairs[] = {
    {"setThemeVariant:", "customSetThemeVariant:"},
    {"setGridStyleMask:", "customSetGridStyleMask:"},
};
const SwapTarget kKitTableTargets[] = {{nullptr, kKitTablePairs}};
const SwapPair kSetLayerPairs[] = {{"setLayer:", "customSetLayer:"}};
// Two rows, MAKitTabView and MASplitView, share this target. The null name resolves to a different
// class for each, and the once token belongs to the class, so the first row does not use up the
// second row's token.
const SwapTarget kSetLayerTargets[] = {{nullptr, kSetLayerPairs}};
const SwapPair kSetThemeVariantPairs[] = {{"setThemeVariant:", "customSetThemeVariant:"}};
// Serves the outline view row only; the table view row has its own pair list because it also swaps
// setGridStyleMask:.
const SwapTarget kSetThemeVariantTargets[] = {{nullptr, kSetThemeVariantPairs}};
const SwapPair kButtonCellPairs[] = {{"setState:", "customSetState:"}};
const SwapTarget kButtonCellTargets[] = {{nullptr, kButtonCellPairs}};
const SwapPair kButtonPairs[] = {{"setImage:", "customSetImage:"}};
const SwapTarget kButtonTargets[] = {{nullptr, kButtonPairs}};
const SwapPair kTableViewPairs[] = {{"setAutosaveName:", "customSetAutosaveName:"}};
const SwapTarget kTableViewTargets[] = {{nullptr, kTableViewPairs}};
const SwapPair kPopUpPairs[] = {{"setQuickHelpID:", "customSetQuickHelpID:"}};
const SwapTarget kPopUpTargets[] = {{nullptr, kPopUpPairs}};
const SwapPair kSegmentedLabelPairs[] = {{"attributedString", "customAttributedString"}};
const SwapTarget kSegmentedLabelTargets[] = {{nullptr, kSegmentedLabelPairs}};

// The same names, such as backgroundColor with customBackgroundColor, return in several of the
// colour lists below. They do not clash, because each list is applied to the class of its own row.
const SwapPair kGridHeaderColorPairs[] = {
    {"backgroundColor", "customBackgroundColor"},
    {"lineColor", "customLineColor"},
    {"globalTrackPlaceholderBackgroundColor", "customglobalTrackPlaceholderBackgroundColor"},
    {"globalTrackPlaceholderBottomLineColor", "customGlobalTrackPlaceholderBottomLineColor"},
    {"globalTrackPlaceholderLineColor", "customGlobalTrackPlaceholderLineColor"},
};
const SwapTarget kGridHeaderColorTargets[] = {{nullptr, kGridHeaderColorPairs}};
const SwapPair kGeneralColorPairs[] = {
    {"backgroundColor", "customBackgroundColor"},
    {"backgroundColorInsideSubfolder", "customBackgroundColorInsideSubfolder"},
};
const SwapTarget kGeneralColorTargets[] = {{nullptr, kGeneralColorPairs}};
const SwapPair kGridClockColorPairs[] = {
    {"backgroundColor", "customBackgroundColor"},
    {"foregroundColor", "customForegroundColor"},
};
const SwapTarget kGridClockColorTargets[] = {{nullptr, kGridClockColorPairs}};
const SwapPair kDividerColorPairs[] = {
    {"basicBackgroundColor", "customBasicBackgroundColor"},
    {"backgroundPressedStateColor", "customBackgroundPressedStateColor"},
    {"backgroundMouseoverColor", "customBackgroundMouseoverColor"},
    {"glyphColor", "customGlyphColor"},
    {"borderColor", "customBorderColor"},
};
const SwapTarget kDividerColorTargets[] = {{nullptr, kDividerColorPairs}};
// These are instance methods, so a replacement must exist as an instance method under exactly the
// name given here; the names are plain strings and the C++ compiler cannot check them.
const SwapPair kSceneTriggerColorPairs[] = {
    {"foregroundTextColor", "customForegroundTextColor"},
    {"backgroundColor", "customBackgroundColor"},
    {"backgroundSelectedColor", "customBackgroundSelectedColor"},
    {"mouseoverButtonBackgroundColor", "customMouseoverButtonBackgroundColor"},
    {"mouseoverButtonBackgroundColorForFocusScene", "customMouseoverButtonBackgroundColorForFocusScene"},
    {"mousePressedButtonGlyphColor", "customMousePressedButtonGlyphColor"},
    {"buttonGlyphColor", "customButtonGlyphColor"},
    {"borderColor", "customBorderColor"},
    {"flashColor", "customFlashColor"},
    {"mouseoverColor", "customMouseoverColor"},
    {"excessSceneTriggerBackgroundColor", "customExcessSceneTriggerBackgroundColor"},
};
const SwapTarget kSceneTriggerColorTargets[] = {{nullptr, kSceneTriggerColorPairs}};
const SwapPair kRowTriggerColorPairs[] = {
    {"glyphColor", "customGlyphColor"},
    {"glyphHighlightedColor", "customGlyphHighlightedColor"},
    {"backgroundColor", "customBackgroundColor"},
    {"backgroundHighlightedColor", "customBackgroundHighlightedColor"},
    {"mouseoverBackgroundColor", "customMouseoverBackgroundColor"},
    {"mouseoverBackgroundHighlightedColor", "customMouseoverBackgroundHighlightedColor"},
    {"pressedStateBackgroundColor", "customPressedStateBackgroundColor"},
    {"pressedStateBackgroundHighlightedColor", "customPressedStateBackgroundHighlightedColor"},
    {"borderColor", "customBorderColor"},
    {"borderHighlightedColor", "customBorderHighlightedColor"},
    {"rowSeparatorColor", "customRowSeparatorColor"},
    {"rowSeparatorHighlightedColor", "customRowSeparatorHighlightedColor"},
    {"excessBackgroundColor", "customExcessBackgroundColor"},
};
const SwapTarget kRowTriggerColorTargets[] = {{nullptr, kRowTriggerColorPairs}};

// The text field cells install without a once token: the entry's single run keeps them single.
const SwapPair kTextFieldCellPairs[] = {{"setTextAttributes:", "customSetTextAttributes:"}};
const SwapPair kBinTextFieldCellPairs[] = {{"setTextColor:", "customSetTextColor:"}};
const SwapPair kBinInfoFieldCellPairs[] = {
    {"setAttributesPlain:", "customSetAttributesPlain:"},
    {"setAttributesBold:", "customSetAttributesBold:"},
};
// The false is onceToken. The first target is the row's own class and the other two are named
// classes, so one send to MATextFieldCell covers three classes.
const SwapTarget kTextFieldCellTargets[] = {
    {nullptr, kTextFieldCellPairs, false},
    {"BinTextFieldCell", kBinTextFieldCellPairs, false},
    {"BinProEditableInfoFieldCell", kBinInfoFieldCellPairs, false},
};
const SwapPair kLibraryControllerPairs[] = {
    {"_updateUIWithAvailableDataSource:", "customeUpdateUIWithAvailableDataSource:"}};
const SwapTarget kViewControllerTargets[] = {{"CLgLibraryViewController", kLibraryControllerPairs}};
const SwapPair kControlsViewPairs[] = {{"drawRect:", "customCLgDocwControlsViewDrawRect:"}};
// The two flags are onceToken and lookUpOnce. If the class has not been loaded at the first send,
// null is remembered and later sends pass over it even when the class exists by then.
const SwapTarget kKitViewTargets[] = {{"CLgDocwControlsView", kControlsViewPairs, true, true}};
const SwapPair kPopUpCellPairs[] = {{"sendsOnFaderHackState:", "customSendsOnFaderHackState:"}};
const SwapTarget kPopUpCellTargets[] = {{nullptr, kPopUpCellPairs}};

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
// Drawing methods and colour getters are swapped together, and none of these pairs depends on the
// image option.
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
// These are class methods that take all their values as arguments, so the replacement must accept
// the same arguments in the same order as the selector spells out.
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
// The two last members are classMethod and imagesOnly: false, true means an instance method
// swapped only when useImagesToDraw is set. fillColor is swapped either way.
const SwapPair kStereoSpreadPairs[] = {
    {"fillColor", "customFillColor"},
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
};
const SwapTarget kStereoSpreadTargets[] = {{nullptr, kStereoSpreadPairs}};
const SwapPair kEQThumbnailPairs[] = {{"drawTitleInRect:inContext:", "customDrawTitleInRect:inContext:"}};
const SwapTarget kEQThumbnailTargets[] = {{nullptr, kEQThumbnailPairs}};
// With images off, fillColor and drawRect:inContext: still go in and only the first pair is left
// out. The class's once token is spent all the same, so turning the option on later in the process
// does not add the missing pair.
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
// Shared by the two cap node targets below, which differ in their once token. A change to this
// list affects both classes.
const SwapPair kCapNodePairs[] = {
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
    {"drawCapInRect:inContext:flipped:", "customDrawCapInRect:inContext:flipped:"},
};
const SwapTarget kStereoPannerCapTargets[] = {{nullptr, kCapNodePairs}};
// Uses the same pairs as the stereo panner cap but without a once token, so each send to
// _MACapNode swaps again.
const SwapTarget kCapNodeTargets[] = {{nullptr, kCapNodePairs, false}};
const SwapPair kTextFieldPairs[] = {{"viewDidMoveToWindow", "customViewDidMoveToWindow"}};
const SwapTarget kTextFieldTargets[] = {{nullptr, kTextFieldPairs}};
// Both selectors are exchanged on the named contents view, not on MANodeView, whose row only
// carries the target.
const SwapPair kRupertContentsPairs[] = {
    {"backgroundColor", "mixerBackgroundColor"},
    {"viewWillMoveToWindow:", "customViewWillMoveToWindow:"},
};
// The mixer contents class is looked up at the first send only.
const SwapTarget kNodeViewTargets[] = {{"CLgRupertContentsView", kRupertContentsPairs, true, true}};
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
// The selector, including its spelling of constentScale, has to match the host's method letter for
// letter, since it is the lookup key.
const SwapPair kTextureCachePairs[] = {
    {"backgroundTextureNamed:withSize:constentScale:", "customBackgroundTextureNamed:withSize:constentScale:",
     true},
};
const SwapTarget kTextureCacheTargets[] = {{nullptr, kTextureCachePairs}};
const SwapPair kLegendViewPairs[] = {{"backgroundColor", "customBackgroundColor"}};
const SwapTarget kLegendViewTargets[] = {{nullptr, kLegendViewPairs}};
const SwapPair kNotePadPairs[] = {{"backgroundColor", "notePadViewBackgroundColor"}};
const SwapPair kNotesListPairs[] = {{"drawRect:", "clgDocwNotesListViewDrawRect:"}};
// Reached through the NSView row, yet only these two named classes are changed. NSView itself is
// left as it is, so other views keep their drawing.
const SwapTarget kNotesAreaTargets[] = {
    {"NotePadBackgroundView", kNotePadPairs},
    {"CLgDocwNotesListView", kNotesListPairs},
};
// Unlike the knob, panner and cap lists, this one has no imagesOnly mark, so the update method is
// swapped whichever way the theme draws.
const SwapPair kFaderNodePairs[] = {
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:"}};
const SwapTarget kFaderNodeTargets[] = {{nullptr, kFaderNodePairs}};
const SwapPair kShapeNodePairs[] = {
    {"updatePresentationObject:view:", "customUpdatePresentationObject:view:", false, true},
};
// Its single pair is imagesOnly, so with images off the row does nothing. With images on there is
// no once token, and a second send would exchange the methods back.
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
    {"NSColor", kNSColorTargets},
    {"MAKitTableView", kKitTableTargets},
    {"MAKitTabView", kSetLayerTargets},
    {"MAKitOutlineView", kSetThemeVariantTargets},
    {"NSButtonCell", kButtonCellTargets},
    {"NSButton", kButtonTargets},
    {"MASplitView", kSetLayerTargets},
    {"NSTableView", kTableViewTargets},
    {"MAPopUpButton", kPopUpTargets},
    {"MALoopBrowserSegmentedTextLabelCell", kSegmentedLabelTargets},
    {"MAGainReductionMeterNode", kGainReductionTargets},
    {"MALevelNodeBackgroundTextureCache", kTextureCacheTargets},
    {"LiveLoopsGridHeaderColors", kGridHeaderColorTargets},
    {"LiveLoopsGeneralColors", kGeneralColorTargets},
    {"LiveLoopsGridClockColors", kGridClockColorTargets},
    {"LiveLoopsDividerHeaderAndFooterColors", kDividerColorTargets},
    {"LiveLoopsSceneTriggerColors", kSceneTriggerColorTargets},
    {"LiveLoopsRowTriggerColors", kRowTriggerColorTargets},
    {"MixerLegendView", kLegendViewTargets},
    {"NSView", kNotesAreaTargets},
    {"MATextFieldCell", kTextFieldCellTargets},
    {"NSViewController", kViewControllerTargets},
    {"MAKitView", kKitViewTargets},
    {"MAPopUpButtonCell", kPopUpCellTargets},
    {"MAFaderNode", kFaderNodeTargets},
    {"MAShapeNode", kShapeNodeTargets},
};

// The mutex is not recursive. Code that holds it must not call onceTokenFor or
// classFoundAtFirstLookUp, which lock it themselves.
std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Category class name -> its row.
std::map<std::string, const CategoryRow *, std::less<>> &registeredRows()
{
    // The accessor takes no lock, so callers hold registryMutex() for as long as they use the map.
    // The transparent comparator lets find work on a key that is not a std::string without
    // building one.
    static std::map<std::string, const CategoryRow *, std::less<>> rows;
    return rows;
}

// One once token per target class, for the life of the process.
rt::OnceToken &onceTokenFor(rt::Class *target)
{
    // The tokens are held by pointer, so a token keeps its address while the map grows and a
    // reference to it stays good.
    static std::map<rt::Class *, std::unique_ptr<rt::OnceToken>> tokens;
    const std::lock_guard lock(registryMutex());
    // Indexing inserts a null pointer for a class seen for the first time; the next test fills it.
    // Both happen under the lock, so two threads asking for one class get the same token.
    std::unique_ptr<rt::OnceToken> &token = tokens[target];
    if (!token)
        token = std::make_unique<rt::OnceToken>();
    // The caller uses the token after the lock is gone. That works because nothing here erases an
    // entry.
    return *token;
}

// The class a look-up-once target found at its first send (null when it was missing then).
rt::Class *classFoundAtFirstLookUp(const SwapTarget &target, rt::Class *foundNow)
{
    // Keyed by the address of the target, not by the class name, so two targets that name the same
    // class each remember their own first answer.
    static std::map<const SwapTarget *, rt::Class *> found;
    const std::lock_guard lock(registryMutex());
    // try_emplace leaves an existing entry as it is. If the first call stores null and the second
    // arrives with a class, the second still gets null back.
    return found.try_emplace(&target, foundNow).first->second;
}

// Swaps the pairs in list order. It keeps no record of what it has done, so running it twice on
// one class exchanges the methods twice; guarding against that is the caller's part.
void installPairs(rt::Class *target, std::span<const SwapPair> pairs, const InstallOptions &options)
{
    for (const SwapPair &pair : pairs) {
        // Tested per pair, so one list can mix pairs that depend on the images with pairs that do
        // not.
        if (pair.imagesOnly && !options.useImagesToDraw)
            continue;
        // Class methods live on the metaclass, so that is the class whose method table is changed
        // here.
        if (pair.classMethod)
            swizzleClassMethod(target->metaclass(), rt::sel(pair.replaced), rt::sel(pair.replacing));
        else
            swizzleInstanceMethod(target, rt::sel(pair.replaced), rt::sel(pair.replacing));
    }
}

// Read afresh at each addSwizzleMethod. The options given to installRows choose which rows get the
// message, while the values read here choose the pairs, so the two should come from the same
// settings.
InstallOptions currentOptions()
{
    InstallOptions options;
    options.useTrackColorAsArrangeStripBackground =
        ThemeUtility::shared().useTrackColorAsArrangeStripBackground();
    options.useImagesToDraw = ThemeUtility::shared().useImagesToDraw();
    return options;
}

// One function answers for all registered classes and tells them apart by the receiver's name. A
// receiver without a row is ignored.
void addSwizzleMethod(rt::Class *self, rt::Sel)
{
    const CategoryRow *row = nullptr;
    {
        // The lock covers only the lookup. installRow goes on to onceTokenFor, which takes the
        // same mutex, so holding it any longer would deadlock.
        const std::lock_guard lock(registryMutex());
        const auto it = registeredRows().find(self->name());
        if (it != registeredRows().end())
            row = it->second;
    }
    if (row)
        installRow(*row, currentOptions());
}

// registerRows hands this same list to each category; what differs between them is only the row
// found at call time.
const rt::MethodDefinition kAddSwizzleMethod[] = {rt::def<&addSwizzleMethod>("addSwizzleMethod")};

} // namespace

std::span<const CategoryRow> categoryTable()
{
    return kCategoryTable;
}

// Works in a fixed order: the gate, the extra install step, the class lookups, then the swaps
// target by target.
void installRow(const CategoryRow &row, const InstallOptions &options)
{
    // Asked before installFirst, so a refusal leaves the extra step undone as well as the swaps.
    if (row.asksGate && !useCustomTheme())
        return;
    // Runs at each call that passes the gate, with no once token in front of it, so the function
    // has to cope with being called again.
    if (row.installFirst)
        row.installFirst();
    // Looked up after installFirst, so a class which that step brings in can still be found. A
    // null result matters only to targets without a host class name.
    rt::Class *own = rt::lookUpClass(row.categoryClass);
    for (const SwapTarget &target : row.targets) {
        rt::Class *cls = target.hostClassName ? rt::lookUpClass(target.hostClassName) : own;
        // The remembered answer replaces the fresh lookup, including a remembered null.
        if (target.lookUpOnce)
            cls = classFoundAtFirstLookUp(target, cls);
        // Only this target is left out; the loop goes on, so later targets of the row are still
        // installed.
        if (!cls)
            continue;
        // The token belongs to the class, not to the target or row. If two targets with tokens
        // resolved to one class, only the first would install its pairs, so all such pairs for a
        // class belong in a single list.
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
            // A later row with the same class name replaces the earlier one, so a class answers
            // for one row at a time. Only the address is stored.
            registeredRows()[row.categoryClass] = &row;
        }
        // Added after the row is in the map, so the message cannot reach the handler before its
        // row can be found. The inner scope has released the lock by now.
        rt::addCategory({row.categoryClass, "ThemeSupport", {}, kAddSwizzleMethod});
    }
}

// Applies the row conditions and sends the message; the swaps themselves are decided later, in the
// handler.
void installRows(std::span<const CategoryRow> rows, const InstallOptions &options)
{
    for (const CategoryRow &row : rows) {
        // Leaves out the whole row. With the table above, an option value of false means NSString
        // is not sent the message and its pair stays uninstalled.
        if (row.condition == CategoryRow::Condition::TrackColorAsArrangeStripBackground &&
            !options.useTrackColorAsArrangeStripBackground)
            continue;
        // A category class missing from the process is passed over with all its targets, even
        // those that name other classes.
        if (rt::Class *cls = rt::lookUpClass(row.categoryClass))
            rt::send(cls, "addSwizzleMethod"_sel);
    }
}

} // namespace bundle
