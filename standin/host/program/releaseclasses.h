#pragma once

#include "hostmethods.h"

// The host classes and methods that only some releases have: the Live Loops colour classes and
// views of the releases before 10.8, the oldest releases' divider and slider classes, and the
// classes and methods added from 11.1 on.
namespace standin {

// 10.7 and 10.7.5: the grid header getters of the top and bottom parts.
std::span<const rt::MethodDefinition> olderGridHeaderColorsMethods();
// 10.7.5: the trigger colour classes with fewer getters.
std::span<const rt::MethodDefinition> olderRowTriggerColorsMethods();
std::span<const rt::MethodDefinition> olderSceneTriggerColorsMethods();
// 10.7: the divider colour classes.
std::span<const rt::MethodDefinition> dividerColorsMethods();
std::span<const rt::MethodDefinition> dividerNodeColorsMethods();
// Before 10.7.5: the column trigger's colours, class methods.
std::span<const rt::MethodDefinition> columnTriggerNodeClassMethods();
// Before 10.8: the grid's divider drawing and the clock views.
std::span<const rt::MethodDefinition> nodeGridDrawingMethods();
std::span<const rt::MethodDefinition> clockDisplayViewMethods();
std::span<const rt::MethodDefinition> olderGridViewMethods();
// Before 10.7: the divider node and the divider colour utility (class methods).
std::span<const rt::MethodDefinition> dividerNodeMethods();
std::span<const rt::MethodDefinition> dividerColorUtilityClassMethods();
// Before 10.7: the scale's one tick list and the planar panner's own background drawing.
std::span<const rt::MethodDefinition> oldestScaleMethods();
std::span<const rt::MethodDefinition> oldestPlanarPannerMethods();
// Before 10.7: the peak display's colour of the normal level.
std::span<const rt::MethodDefinition> oldestDisplayMethods();
// From 11.1: the row trigger colour utility, the legend's controller and the scale's type.
std::span<const rt::MethodDefinition> rowTriggerColorUtilityMethods();
std::span<const rt::MethodDefinition> legendViewControllerMethods();
std::span<const rt::MethodDefinition> scaleTypeMethods();
// Before 10.8: the Live Loops grid's squares of the column trigger, divider and divider colour
// classes the host has, and the grid drawing utility's divider background, in the current drawing:
// row 6 the column trigger (squares 0-6), the divider colour utility (7-11) and the divider
// background (12); row 7 the divider node colours (0-7), the divider colours (8-9) and the divider
// node (10-13). The ruler clock is a view of its own, row 6 square 13.
void drawOlderLiveLoopsElements();
// From 12.3: the effect layer view (drawRect:, effectLayer, setEffectLayer:).
std::span<const rt::MethodDefinition> effectLayerViewMethods();

} // namespace standin
