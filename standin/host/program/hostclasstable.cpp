/*
 * Describes the host's runtime classes in two constant tables, one of whole classes and one of
 * categories that extend existing classes, and registers those that belong to a given host
 * version. Rows hold pointers to functions that supply methods and ivars, plus an optional version
 * range. Listing names and registering classes both go through the same range test, so they agree
 * on what a version has. Registration sets the version code, then defines classes in table order,
 * then adds categories, because a superclass or a category's target has to exist before it is
 * used.
 */
#include "hostclasstable.h"

#include "arrangeclasses.h"
#include "browserclasses.h"
#include "common/hostversion.h"
#include "common/versioncompare.h"
#include "mainwindow.h"
#include "mixerclasses.h"
#include "mixercontrols.h"
#include "mixerpresentation.h"
#include "notesarea.h"
#include "releaseclasses.h"
#include "songclasses.h"

using namespace standin;

namespace {

// The range is half open: `since` belongs to it, `before` does not. A null bound leaves that side
// open, so a row with neither bound fits every version. For example, "10.7.0" to "10.7.5" takes in
// 10.7.0 but not 10.7.5, where a row starting at "10.7.5" can take over without a gap or an
// overlap.
bool inRange(const char *since, const char *before, const QString &version)
{
    // The null tests come first, so an open bound is never handed to the version comparison. In
    // both calls the host's version is the first argument and the bound the second; swapping them
    // would reverse the test.
    return (!since || CompareToVersion::isEqualOrNewerThanVersion(version, QLatin1String(since))) &&
           (!before || CompareToVersion::isOlderThanVersion(version, QLatin1String(before)));
}

} // namespace

// Looks at the version only. A class left out by request still has its row here;
// registerHostClasses applies that list separately.
bool hostHasRow(const HostClassRow &row, const QString &shortVersion)
{
    return inRange(row.since, row.before, shortVersion);
}

// Shares inRange with the class overload, so a category and a class given the same bounds appear
// and disappear at the same version.
bool hostHasRow(const HostCategoryRow &row, const QString &shortVersion)
{
    return inRange(row.since, row.before, shortVersion);
}

// Order matters: registration runs from top to bottom, so a superclass from this table stands
// above its subclasses, as MANode does above MAStripNode and MAImageNode above
// MAGUI.MADynamicScaleNode. The superclasses defined here have no version bounds, so a subclass
// limited to some versions finds its parent in each of them. Keep both properties when adding or
// moving a row.
std::span<const HostClassRow> hostClassTable()
{
    // The fields are name, superclass, instance methods, class methods, ivars, since and before;
    // trailing ones may be left out. A name may have several rows if their ranges do not meet.
    // LiveLoopsGridHeaderColors has an older form from "10.7.0" up to "10.8" and another from
    // "10.8", so 10.7.5 gets the first and 10.8 the second. Overlapping ranges would list the name
    // twice and try to define it twice.
    static const HostClassRow table[] = {
        // Documents and their configuration
        {"CLgSong", "NSObject", songMethods, nullptr, songIvars},
        {"CLgSongDocument", "NSObject", songDocumentMethods, nullptr, songDocumentIvars},
        {"CLgDocManager", "NSObject", docManagerMethods, nullptr, docManagerIvars},
        {"CLgFenster", "NSObject", fensterMethods, nullptr, fensterIvars},
        {"TrackHeaderConfigController", "NSObject", nullptr, trackHeaderConfigClassMethods},
        {"ChannelStripConfigController", "NSObject", nullptr, channelStripConfigClassMethods},
        {"MAMixerModelAdapter", "NSObject", mixerModelAdapterMethods, nullptr, mixerModelAdapterIvars},
        // Windows and the arrange area
        {"MAKitWindow", "NSWindow", nullptr, nullptr},
        {"MAKitPanel", "NSWindow", nullptr, nullptr},
        {"MAView", "NSView", nullptr, nullptr},
        {"CLgDocwContentView", "MAView", docwContentViewMethods},
        {"CLgArrangeView", "MAView", arrangeViewMethods, nullptr, arrangeViewIvars},
        {"CLgRulerView", "MAView", rulerViewMethods},
        {"CLgSectionView", "MAView", sectionViewMethods, nullptr, sectionViewIvars},
        {"ArrangeTrackHeaderSectionView", "MAView", trackHeaderSectionMethods},
        {"ArrangeContentsSectionView", "MAView", contentsSectionMethods},
        {"CLgAccessibilityElement", "NSAccessibilityElement", accessibilityElementMethods},
        {"GCMALineEditorTextField", "NSTextField"},
        // The mixer
        {"MANode", "NSObject", nodeMethods, nullptr, nodeIvars},
        {"MAStripNode", "MANode", stripNodeMethods, nullptr, stripNodeIvars},
        {"MATextNode", "MANode", textNodeMethods, nullptr, textNodeIvars},
        {"MAButtonNode", "MANode", buttonNodeMethods, nullptr, buttonNodeIvars},
        {"MAScaleNode", "MANode", scaleNodeMethods, nullptr, scaleNodeIvars},
        {"MAScaleTick", "NSObject", scaleTickMethods, scaleTickClassMethods, scaleTickIvars},
        {"MAMixerController", "NSObject", mixerControllerMethods, nullptr, mixerControllerIvars},
        {"MAMixerDataSource", "NSObject", mixerDataSourceMethods, nullptr, mixerDataSourceIvars},
        {"MAChannelStrip", "NSObject", channelStripMethods, nullptr, channelStripIvars},
        {"MAPlugInDescription", "NSObject", plugInDescriptionMethods, nullptr, plugInDescriptionIvars},
        {"MANodeView", "MAView", nodeViewMethods, nullptr, nodeViewIvars},
        {"CLgRupertContentsView", "MANodeView", rupertContentsViewMethods},
        {"MixerLegendView", "MAView", mixerLegendViewMethods},
        {"CLgMixerWindowDelegate", "NSObject", mixerWindowDelegateMethods, nullptr, mixerWindowDelegateIvars},
        // The loop browser, library, file browser, action bar, step sequencer and Live Loops
        {"MAKitTableView", "NSTableView", kitTableViewMethods},
        {"MALoopBrowserTableView", "MAKitTableView"},
        {"MyMAKitTableView", "MAKitTableView"},
        {"MAKitTabView", "NSTabView"},
        {"MAKitOutlineView", "NSOutlineView", kitTableViewMethods},
        {"MASplitView", "NSSplitView"},
        {"MALoopBrowserSplitView", "MASplitView"},
        {"MAPopUpButton", "NSPopUpButton", popUpButtonMethods},
        {"MAPopUpButtonCell", "NSPopUpButtonCell", popUpButtonCellMethods},
        {"MATextFieldCell", "NSTextFieldCell", textFieldCellMethods},
        {"BinTextFieldCell", "MATextFieldCell"},
        {"BinProEditableInfoFieldCell", "MATextFieldCell", binInfoFieldCellMethods},
        {"LGFileBrowserTextFieldCell", "MATextFieldCell"},
        {"ImageAndTextCell", "MATextFieldCell"},
        {"LGMediaBrowserViewController", "NSViewController"},
        {"MAKitView", "NSView"},
        {"MALoopBrowserSegmentedTextLabelCell", "NSCell", segmentedLabelCellMethods},
        {"MAKitColor", "NSObject", nullptr, kitColorClassMethods},
        {"MAABButton", "NSButton"},
        {"MAActionBarButton", "NSButton"},
        {"CLgLibraryViewController", "NSViewController", libraryViewControllerMethods},
        {"CLgDocwControlsView", "MAKitView", controlsViewMethods, nullptr, controlsViewIvars},
        {"StepSequencerRowHeadersView", "MAView", stepSequencerViewMethods},
        {"StepSequencerStepsView", "MAView", stepSequencerStepsViewMethods},
        {"HostListView", "MAView", hostListViewMethods},
        {"LiveLoopsGridView", "MAView", liveLoopsGridViewMethods},
        {"BrowserCellView", "MAView", cellViewMethods},
        {"LiveLoopsGridHeaderColors", "NSObject", liveLoopsGridHeaderColorsMethods, nullptr, nullptr, "10.8"},
        {"LiveLoopsGeneralColors", "NSObject", liveLoopsGeneralColorsMethods, nullptr, nullptr, "10.8"},
        {"LiveLoopsGridClockColors", "NSObject", liveLoopsGridClockColorsMethods, nullptr, nullptr, "10.8"},
        {"LiveLoopsDividerHeaderAndFooterColors", "NSObject", liveLoopsDividerColorsMethods, nullptr, nullptr,
         "10.7.0"},
        {"LiveLoopsSceneTriggerColors", "NSObject", liveLoopsSceneTriggerColorsMethods, nullptr, nullptr,
         "10.8"},
        {"LiveLoopsRowTriggerColors", "NSObject", liveLoopsRowTriggerColorsMethods, nullptr, nullptr, "10.8"},
        // The notes area
        {"NotePadBackgroundView", "NSView", notePadBackgroundViewMethods},
        {"CLgDocwNotesListView", "NSView", notesListViewMethods},
        {"NotePadDecorationView", "NSView", notePadDecorationViewMethods},
        // The mixer legend's fields
        {"MATextField", "NSTextField", mixerTextFieldMethods},
        // The strips' controls
        {"MAKnobNode", "MANode", knobNodeMethods},
        {"MAKnobValueNode", "MANode", knobValueNodeMethods},
        {"MASendDescription", "NSObject", sendDescriptionMethods, nullptr, sendDescriptionIvars},
        {"MAStereoPannerNode", "MANode", stereoPannerNodeMethods},
        {"_MAStereoPannerCapNode", "MANode", capNodeMethods},
        {"_MACapNode", "MANode", capNodeMethods},
        {"MADisplayNode", "MANode", displayNodeMethods, nullptr, controlNodeIvars},
        {"MAGainReductionMeterNode", "MANode", gainReductionNodeMethods, nullptr, controlNodeIvars},
        {"MASymbolButtonNode", "MANode", symbolButtonNodeMethods, nullptr, controlNodeIvars},
        // The strips' panner parts, meters and fader
        {"MAPlanarPannerNode", "MANode", planarPannerNodeMethods},
        {"_MAStereoPannerSpreadNode", "MANode", stereoSpreadNodeMethods},
        {"MAShapeNode", "MANode", shapeNodeMethods},
        {"MAEQThumbnailNode", "MANode", eqThumbnailNodeMethods},
        {"MALevelMeterNode", "MANode", levelMeterNodeMethods},
        {"MALevelNodeBackgroundTextureCache", "NSObject", nullptr, levelTextureCacheClassMethods},
        {"MAFaderNode", "MANode", faderNodeMethods},
        {"MAImageNode", "MANode", imageNodeMethods, nullptr, imageNodeIvars},
        // The Live Loops classes of the releases before 10.8: older forms of the colour classes,
        // the divider and column trigger classes, the grid's drawing utility and the clock views
        {"LiveLoopsGridHeaderColors", "NSObject", olderGridHeaderColorsMethods, nullptr, nullptr, "10.7.0",
         "10.8"},
        {"LiveLoopsSceneTriggerColors", "NSObject", olderSceneTriggerColorsMethods, nullptr, nullptr,
         "10.7.5", "10.8"},
        {"LiveLoopsRowTriggerColors", "NSObject", olderRowTriggerColorsMethods, nullptr, nullptr, "10.7.5",
         "10.8"},
        {"MALiveLoopsDividerColors", "NSObject", dividerColorsMethods, nullptr, nullptr, "10.7.0", "10.7.5"},
        {"MALiveLoopsDividerNodeColors", "NSObject", dividerNodeColorsMethods, nullptr, nullptr, "10.7.0",
         "10.7.5"},
        {"MALiveLoopsColumnTriggerNode", "MANode", nullptr, columnTriggerNodeClassMethods, nullptr, nullptr,
         "10.7.5"},
        {"MANodeGridViewDrawingUtility", "NSObject", nodeGridDrawingMethods, nullptr, nullptr, nullptr,
         "10.8"},
        {"LiveLoopsRulerClockDisplayView", "MAView", clockDisplayViewMethods, nullptr, nullptr, nullptr,
         "10.8"},
        {"LiveLoopsGridClockView", "MAView", clockDisplayViewMethods, nullptr, nullptr, nullptr, "10.8"},
        // The oldest releases: the divider node, its colour utility and the fader as a slider
        {"MALiveLoopsDividerNode", "MANode", dividerNodeMethods, nullptr, nullptr, nullptr, "10.7.0"},
        {"LiveLoopsDividerColorUtility", "NSObject", nullptr, dividerColorUtilityClassMethods, nullptr,
         nullptr, "10.7.0"},
        {"MASliderNode", "MANode", faderNodeMethods, nullptr, nullptr, nullptr, "10.7.0"},
        // From 11.1 and 11.2
        {"LiveLoopsRowTriggerColorUtility", "NSObject", rowTriggerColorUtilityMethods, nullptr, nullptr,
         "11.1.0"},
        {"MixerLegendViewController", "NSViewController", legendViewControllerMethods, nullptr, nullptr,
         "11.1.0"},
        // The main window's controller and the areas it hands out
        {"CLgDocwWindowController", "NSWindowController", mainWindowControllerMethods, nullptr, nullptr,
         "11.1.0"},
        {"CLgRupertView", "MAView", rupertViewMethods, nullptr, nullptr, "11.1.0"},
        {"CLgInspectorAreaView", "MAView", nullptr, nullptr, nullptr, "11.1.0"},
        {"CLgLibBrowserView", "MAView", nullptr, nullptr, nullptr, "11.1.0"},
        {"MALoopBrowserView", "MAView", loopBrowserViewMethods, nullptr, nullptr, "11.1.0"},
        {"MALoopBrowserViewController", "NSViewController", loopBrowserControllerMethods, nullptr, nullptr,
         "11.1.0"},
        {"MALoopBrowserFilterSegmentedControl", "MAView", nullptr, nullptr, nullptr, "11.1.0"},
        {"CLgActionBarView", "MAView", actionBarViewMethods, nullptr, nullptr, "11.1.0"},
        {"CLgActionBarItemView", "MAView", nullptr, nullptr, nullptr, "11.1.0"},
        {"CLgRupertContentsViewController", "NSViewController", rupertContentsControllerMethods, nullptr,
         nullptr, "11.2.0"},
        {"MAGUI.MADynamicScaleNode", "MAImageNode", nullptr, nullptr, nullptr, "11.2.0"},
        // From 12.3: the effect layer view and its ten kinds of layer
        {"EffectLayerView", "NSView", effectLayerViewMethods, nullptr, nullptr, "12.3.0"},
        {"EffectLayerBlur", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerVibrancy", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerShadow", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerGlow", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerTint", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerGradient", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerNoise", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerHighlight", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerDim", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
        {"EffectLayerMask", "NSObject", nullptr, nullptr, nullptr, "12.3.0"},
    };
    // The span only points at the rows. They are static, built on the first call and kept until
    // the program ends, so callers may hold on to it.
    return table;
}

// Categories carry version differences that touch only some methods of a class, where a second
// class row would repeat the rest. MAScaleNode has one row for all versions: before 10.7.0 it also
// gets "OldestTicks", from 11.1.0 "ScaleType", and between the two neither.
std::span<const HostCategoryRow> hostCategoryTable()
{
    // The field order differs from the class table: since and before follow the instance methods,
    // and the class methods come last. That is why the NSColor row, which has class methods only,
    // needs three nulls before them.
    static const HostCategoryRow table[] = {
        {"NSImage", "MAKitAdditions", imageAdditionMethods},
        {"NSColor", "MAKitAdditions", nullptr, nullptr, nullptr, colorAdditionClassMethods},
        {"LiveLoopsGridView", "OlderGridViewBackground", olderGridViewMethods, nullptr, "10.8"},
        {"MAScaleNode", "ScaleType", scaleTypeMethods, "11.1.0"},
        {"MAScaleNode", "OldestTicks", oldestScaleMethods, nullptr, "10.7.0"},
        {"MAPlanarPannerNode", "OldestBackground", oldestPlanarPannerMethods, nullptr, "10.7.0"},
        {"MADisplayNode", "OldestPeakColour", oldestDisplayMethods, nullptr, "10.7.0"},
    };
    return table;
}

// Gives the names in table order, from the version alone. It does not ask the runtime, so a class
// that was left out or failed to register is still listed. Classes registered elsewhere, such as
// MAAssetManager, are not.
QStringList hostClassNames(const QString &shortVersion)
{
    QStringList names;
    for (const HostClassRow &row : hostClassTable()) {
        if (hostHasRow(row, shortVersion))
            names.append(QString::fromLatin1(row.name));
    }
    return names;
}

// Returns the names of the classes the runtime refused; an empty list means each class that was
// tried got defined. Rows skipped for their version or through `without` do not count as failures.
QStringList registerHostClasses(const QString &shortVersion, const QStringList &without)
{
    // Comes before any row's functions are called, so code that reads the version code while
    // classes are being set up already finds this host's.
    setHostVersionCode(hostversion::codeForVersion(shortVersion));
    QStringList failed;
    for (const HostClassRow &row : hostClassTable()) {
        // `without` is matched against the exact name, case included, and covers every row of that
        // name. It does not reach subclasses: leaving out MANode still lets the rows built on it
        // be tried.
        if (!hostHasRow(row, shortVersion) || without.contains(QLatin1String(row.name)))
            continue;
        // The method and ivar functions are called here, not when the table is built. A null
        // pointer stands for "none" and must not be called, so it becomes an empty span.
        const rt::ClassDefinition definition{
            row.name, row.superclass,
            row.instanceMethods ? row.instanceMethods() : std::span<const rt::MethodDefinition>(),
            row.classMethods ? row.classMethods() : std::span<const rt::MethodDefinition>(),
            row.ivars ? row.ivars() : std::span<const rt::IvarDefinition>()};
        // A refused class is noted and the loop goes on, so one failure does not keep the later,
        // unrelated classes from being defined.
        if (!rt::defineClass(definition))
            failed.append(QString::fromLatin1(row.name));
    }
    // A separate pass after all the classes, because targets such as LiveLoopsGridView and
    // MADisplayNode come from the table above and have to be defined first. NSImage and NSColor
    // are platform classes with no row there.
    for (const HostCategoryRow &row : hostCategoryTable()) {
        // Categories are chosen by version alone, and the result of adding one is not part of the
        // returned list, which holds class names only.
        if (hostHasRow(row, shortVersion))
            rt::addCategory(
                {row.className, row.categoryName,
                 row.instanceMethods ? row.instanceMethods() : std::span<const rt::MethodDefinition>(),
                 row.classMethods ? row.classMethods() : std::span<const rt::MethodDefinition>()});
    }
    return failed;
}
