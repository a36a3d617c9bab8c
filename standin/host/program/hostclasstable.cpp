#include "hostclasstable.h"

#include "arrangeclasses.h"
#include "browserclasses.h"
#include "mixerclasses.h"
#include "mixercontrols.h"
#include "mixerpresentation.h"
#include "notesarea.h"
#include "songclasses.h"

using namespace standin;

namespace {

bool hasRow(const HostClassRow &row, int code)
{
    return code >= row.fromCode && code <= row.toCode;
}

} // namespace

std::span<const HostClassRow> hostClassTable()
{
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
        {"LiveLoopsGridView", "MAView", liveLoopsGridViewMethods},
        {"BrowserCellView", "MAView", cellViewMethods},
        {"LiveLoopsGridHeaderColors", "NSObject", liveLoopsGridHeaderColorsMethods},
        {"LiveLoopsGeneralColors", "NSObject", liveLoopsGeneralColorsMethods},
        {"LiveLoopsGridClockColors", "NSObject", liveLoopsGridClockColorsMethods},
        {"LiveLoopsDividerHeaderAndFooterColors", "NSObject", liveLoopsDividerColorsMethods},
        {"LiveLoopsSceneTriggerColors", "NSObject", liveLoopsSceneTriggerColorsMethods},
        {"LiveLoopsRowTriggerColors", "NSObject", liveLoopsRowTriggerColorsMethods},
        // The notes area
        {"NotePadBackgroundView", "NSView", notePadBackgroundViewMethods},
        {"CLgDocwNotesListView", "NSView", notesListViewMethods},
        {"NotePadDecorationView", "NSView", notePadDecorationViewMethods},
        // The mixer legend's fields
        {"MATextField", "NSTextField"},
        // The strips' controls
        {"MAKnobNode", "MANode", knobNodeMethods},
        {"MAStereoPannerNode", "MANode", stereoPannerNodeMethods},
        {"_MAStereoPannerCapNode", "MANode", capNodeMethods},
        {"_MACapNode", "MANode", capNodeMethods},
        {"MADisplayNode", "MANode", displayNodeMethods, nullptr, controlNodeIvars},
        {"MAGainReductionMeterNode", "MANode", gainReductionNodeMethods},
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
    };
    return table;
}

std::span<const HostCategoryRow> hostCategoryTable()
{
    static const HostCategoryRow table[] = {
        {"NSImage", "MAKitAdditions", imageAdditionMethods},
        {"NSColor", "MAKitAdditions", nullptr, 0, INT_MAX, colorAdditionClassMethods},
    };
    return table;
}

QStringList hostClassNames(int versionCode)
{
    QStringList names;
    for (const HostClassRow &row : hostClassTable()) {
        if (hasRow(row, versionCode))
            names.append(QString::fromLatin1(row.name));
    }
    return names;
}

QStringList registerHostClasses(int versionCode, const QStringList &without)
{
    setHostVersionCode(versionCode);
    QStringList failed;
    for (const HostClassRow &row : hostClassTable()) {
        if (!hasRow(row, versionCode) || without.contains(QLatin1String(row.name)))
            continue;
        const rt::ClassDefinition definition{
            row.name, row.superclass,
            row.instanceMethods ? row.instanceMethods() : std::span<const rt::MethodDefinition>(),
            row.classMethods ? row.classMethods() : std::span<const rt::MethodDefinition>(),
            row.ivars ? row.ivars() : std::span<const rt::IvarDefinition>()};
        if (!rt::defineClass(definition))
            failed.append(QString::fromLatin1(row.name));
    }
    for (const HostCategoryRow &row : hostCategoryTable()) {
        if (versionCode >= row.fromCode && versionCode <= row.toCode)
            rt::addCategory(
                {row.className, row.categoryName,
                 row.instanceMethods ? row.instanceMethods() : std::span<const rt::MethodDefinition>(),
                 row.classMethods ? row.classMethods() : std::span<const rt::MethodDefinition>()});
    }
    return failed;
}
