#pragma once

#include "hostmethods.h"

#include <QString>
#include <map>
#include <vector>

// The host's loop browser, library, file browser, action bar, step sequencer and Live Loops
// classes, and the windows drawn from them ("loopBrowser", "library", "fileBrowser", "stepSequencer",
// "liveLoops", "actionBar"), each 400 x 200 points of content, opened when first asked for.
namespace standin {

std::span<const rt::MethodDefinition> kitTableViewMethods();
std::span<const rt::MethodDefinition> popUpButtonMethods();
std::span<const rt::MethodDefinition> popUpButtonCellMethods();
std::span<const rt::MethodDefinition> textFieldCellMethods();
std::span<const rt::MethodDefinition> binInfoFieldCellMethods();
std::span<const rt::MethodDefinition> segmentedLabelCellMethods();
std::span<const rt::MethodDefinition> kitColorClassMethods();
std::span<const rt::MethodDefinition> colorAdditionClassMethods();
std::span<const rt::MethodDefinition> libraryViewControllerMethods();
std::span<const rt::MethodDefinition> controlsViewMethods();
std::span<const rt::IvarDefinition> controlsViewIvars();
std::span<const rt::MethodDefinition> stepSequencerViewMethods();
std::span<const rt::MethodDefinition> stepSequencerStepsViewMethods();
std::span<const rt::MethodDefinition> hostListViewMethods();
std::span<const rt::MethodDefinition> liveLoopsGridViewMethods();
std::span<const rt::MethodDefinition> cellViewMethods();

// What a browser cell view shows of its cell.
enum class CellViewMode { Label, TextAttributes, PlainAttributes, TextColor, MenuArrow };
std::span<const rt::MethodDefinition> liveLoopsGridHeaderColorsMethods();
std::span<const rt::MethodDefinition> liveLoopsGeneralColorsMethods();
std::span<const rt::MethodDefinition> liveLoopsGridClockColorsMethods();
std::span<const rt::MethodDefinition> liveLoopsDividerColorsMethods();
std::span<const rt::MethodDefinition> liveLoopsSceneTriggerColorsMethods();
std::span<const rt::MethodDefinition> liveLoopsRowTriggerColorsMethods();

inline constexpr double kBrowserWindowWidth = 400;
inline constexpr double kBrowserWindowHeight = 200;

// Where the windows put their views, in points of the content (y up).
inline constexpr rt::Rect kLoopBrowserSplit{{0, 100}, {200, 100}};
inline constexpr rt::Rect kLoopBrowserTabs{{0, 0}, {200, 50}}; // in the split view, which is flipped
inline constexpr rt::Rect kLoopBrowserTable{{200, 100}, {200, 100}};
inline constexpr rt::Rect kLoopBrowserOutline{{0, 0}, {200, 100}};
inline constexpr rt::Rect kSearchButtonOneRow{{10, 60}, {80, 30}};
inline constexpr rt::Rect kSearchButtonTwoRows{{100, 50}, {80, 40}};
inline constexpr rt::Rect kSearchButtonTwoRowsOn{{200, 50}, {80, 40}};
inline constexpr rt::Rect kLoopsMenu{{10, 10}, {80, 30}};
inline constexpr rt::Rect kArrowOff{{100, 10}, {30, 30}};
inline constexpr rt::Rect kArrowOn{{140, 10}, {30, 30}};
inline constexpr rt::Rect kFileBrowserTextCell{{10, 150}, {120, 30}};
inline constexpr rt::Rect kMediaBrowserCell{{150, 150}, {120, 30}};
inline constexpr rt::Rect kBinCell{{10, 100}, {120, 30}};
inline constexpr rt::Rect kBinInfoCell{{150, 100}, {120, 30}};
inline constexpr rt::Rect kLibrarySearchTable{{0, 0}, {200, 150}};
inline constexpr rt::Rect kLibraryColorHeader{{200, 0}, {200, 150}};
inline constexpr rt::Rect kLibraryHeaderTitle{{0, 170}, {100, 20}};
inline constexpr rt::Rect kLibraryFilter{{200, 170}, {150, 22}};
inline constexpr rt::Rect kStepSequencerHeaders{{0, 0}, {120, 200}};
inline constexpr rt::Rect kStepSequencerSteps{{120, 0}, {280, 200}};
inline constexpr rt::Rect kLibraryList{{100, 150}, {100, 50}};
inline constexpr rt::Rect kFileBrowserList{{280, 100}, {110, 80}};
inline constexpr rt::Rect kOnOffButton{{20, 80}, {40, 40}};
inline constexpr rt::Rect kOneClickButton{{100, 80}, {40, 40}};
inline constexpr rt::Rect kOnOffButtonOn{{180, 80}, {40, 40}};

// The Live Loops colour classes with their getters, in the grid's rows.
struct LiveLoopsColourClass
{
    const char *className;
    std::vector<const char *> getters;
};
const std::vector<LiveLoopsColourClass> &liveLoopsColourClasses();
// The square of the Live Loops window that shows a getter's colour.
rt::Rect liveLoopsSquare(int row, int index);

// Opens one of these windows by name, as the user opens it once the host runs: its views are made
// and set up then. Nil for another name.
Obj makeBrowserWindow(const QString &name);
// The view under `view` (itself included) whose identifier is that; nil when none.
Obj controlNamed(rt::Id view, const QString &identifier);

} // namespace standin
