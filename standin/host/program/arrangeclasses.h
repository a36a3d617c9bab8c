#pragma once

#include "hostmethods.h"

// The classes of the host's arrange area: the document content view, the arrange view with its
// ruler, global track sections, track header section and contents section, and the accessibility
// elements of track rows and regions.
namespace standin {

std::span<const rt::MethodDefinition> docwContentViewMethods();
std::span<const rt::MethodDefinition> arrangeViewMethods();
std::span<const rt::IvarDefinition> arrangeViewIvars();
std::span<const rt::MethodDefinition> rulerViewMethods();
std::span<const rt::MethodDefinition> sectionViewMethods();
std::span<const rt::IvarDefinition> sectionViewIvars();
std::span<const rt::MethodDefinition> trackHeaderSectionMethods();
std::span<const rt::MethodDefinition> contentsSectionMethods();
std::span<const rt::MethodDefinition> accessibilityElementMethods();

// The accessibility children of the two track sections (arrangeaccessibility.cpp).
Obj trackHeaderAccessibilityChildren(rt::Id headerSection);
Obj contentsAccessibilityChildren(rt::Id contentsSection);

// Sets the arrange view's document and window controller object.
void setArrangeViewDocument(rt::Id arrangeView, rt::Id songDocument, rt::Id fenster);
void setSectionNumber(rt::Id sectionView, std::int64_t section);

// Runs the drawing of one of the arrange classes' views without any message send to reach it or
// its getters (the benchmark's reference); the current graphics context is the caller's.
void drawArrangeViewDirectly(rt::Id view, const rt::Rect &dirty);

} // namespace standin
