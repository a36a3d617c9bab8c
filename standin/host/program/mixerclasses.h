#pragma once

#include "hostmethods.h"

#include <QString>
#include <utility>
#include <vector>

// The classes of the host's mixer: a tree of nodes (the mixer, its channel strips and their
// labels, buttons and fader scales) drawn by a node view, the mixer's controller and data source,
// and the objects strips and plug-in slots represent.
namespace standin {

std::span<const rt::MethodDefinition> nodeMethods();
std::span<const rt::IvarDefinition> nodeIvars();
std::span<const rt::MethodDefinition> stripNodeMethods();
std::span<const rt::IvarDefinition> stripNodeIvars();
std::span<const rt::MethodDefinition> textNodeMethods();
std::span<const rt::IvarDefinition> textNodeIvars();
std::span<const rt::MethodDefinition> buttonNodeMethods();
std::span<const rt::IvarDefinition> buttonNodeIvars();
std::span<const rt::MethodDefinition> scaleNodeMethods();
std::span<const rt::IvarDefinition> scaleNodeIvars();
std::span<const rt::MethodDefinition> scaleTickMethods();
std::span<const rt::MethodDefinition> scaleTickClassMethods();
std::span<const rt::IvarDefinition> scaleTickIvars();
std::span<const rt::MethodDefinition> mixerControllerMethods();
std::span<const rt::IvarDefinition> mixerControllerIvars();
std::span<const rt::MethodDefinition> mixerDataSourceMethods();
std::span<const rt::IvarDefinition> mixerDataSourceIvars();
std::span<const rt::MethodDefinition> channelStripMethods();
std::span<const rt::IvarDefinition> channelStripIvars();
std::span<const rt::MethodDefinition> plugInDescriptionMethods();
std::span<const rt::IvarDefinition> plugInDescriptionIvars();
std::span<const rt::MethodDefinition> nodeViewMethods();
std::span<const rt::IvarDefinition> nodeViewIvars();
std::span<const rt::MethodDefinition> rupertContentsViewMethods();
std::span<const rt::MethodDefinition> mixerLegendViewMethods();
// MATextField, the legend's items: the volume scale's item shows a picture.
std::span<const rt::MethodDefinition> mixerTextFieldMethods();
// From 11.2: the mixer contents' controller, which hands the legend's items out.
std::span<const rt::MethodDefinition> rupertContentsControllerMethods();
std::span<const rt::MethodDefinition> mixerWindowDelegateMethods();
std::span<const rt::IvarDefinition> mixerWindowDelegateIvars();
// The host's own additions to the platform's image class (imageWithColor:).
std::span<const rt::MethodDefinition> imageAdditionMethods();

// The object an insert slot's button represents, made from the plug-in's component codes. Like the
// host's, it answers the component's subtype as its `type` and the component's type as its
// `subType`, so the bundle's group lookup forms the identifier installed components have.
Obj makePlugInDescription(const QString &name, std::uint32_t componentType, std::uint32_t componentSubType,
                          std::uint32_t manufacturer);

// A slot's or send's look beside on and off: in low latency mode, or dimmed (not running).
void setButtonTitleState(rt::Id button, bool lowLatency, bool dim);

// Node helpers shared by the mixer's files.
void setStripLayout(rt::Id strip, std::vector<std::pair<rt::Rect, QString>> emptySlots, const rt::Rect &knob);
Obj makeNode(const char *className, const QString &name, const rt::Rect &frame);
void addChildNode(rt::Id parent, rt::Id child);
// A colour of the host's lists by key path, as an NSColor (nil when absent).
Obj mixerAssetColor(const QString &keyPath);
// The host's version code, for the lists that moved between releases.
int hostVersionCode();
void setHostVersionCode(int code);

} // namespace standin
