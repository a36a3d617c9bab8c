#pragma once

// What the view classes share: view and window state, coordinate transforms between views, the
// window base and the screen, and rendering of view trees and layers into contexts.

#include "contextdata.h"

#include <QTransform>
#include <optional>

namespace hk {

// What accessibility attributes were set on a view or element; unset ones take their defaults.
struct AccessibilityData
{
    Obj role;
    Obj label;
    Obj title;
    Obj value;
    std::optional<std::vector<Obj>> children;
    bool selected = false;
};

struct ViewData
{
    NSRect frame;
    NSRect bounds;
    rt::Weak<rt::Object> superview;
    std::vector<Obj> subviews;
    rt::Weak<rt::Object> window;
    rt::Weak<rt::Object> viewController;
    Obj layer;
    bool wantsLayer = false;
    bool hidden = false;
    bool needsDisplay = false;
    NSRect dirty;
    bool postsFrameChanged = true;
    Obj identifier;
    std::int64_t tag = 0;
    AccessibilityData accessibility;
    Obj cachingBitmap; // the last bitmapImageRepForCachingDisplayInRect:, for reuse
};

ViewData *viewData(rt::Id view);
bool isView(rt::Id object);

// The transform from a view's bounds to its superview's bounds (for a view without superview, to
// the unflipped space its frame is given in: the window's base for a window's frame view).
QTransform toSuperview(rt::Id view);
// From a view's bounds to the base of the tree it is in (the window's base when it is in a window).
QTransform toBase(rt::Id view);
rt::Id rootOf(rt::Id view);
NSRect mapRect(const QTransform &t, const NSRect &r);
NSRect visibleRectOf(rt::Id view);

// Renders a view and its visible subviews into a context whose current transform maps the view's
// superview space (or base) to the device. dirty is in the same space as the transform's input.
// Layers draw first (background, contents), then drawRect:, then the layer's sublayers.
void renderViewTree(rt::Id view, rt::Id cgContext, const NSRect &dirtyInParent);
// Renders a layer's own content (background, contents, sublayers, border) in its bounds space.
void renderLayerContent(rt::Id layer, rt::Id cgContext, bool flipped);
enum LayerParts : unsigned {
    LayerBackground = 1,
    LayerContents = 2,
    LayerSublayers = 4,
    LayerBorder = 8,
    LayerAll = 15
};
void renderLayerParts(rt::Id layer, rt::Id cgContext, bool flipped, unsigned parts);
bool isLayer(rt::Id object);

// Windows
rt::Id windowOf(rt::Id view);
NSRect windowFrame(rt::Id window);
void windowNeedsDisplay(rt::Id window);
// Renders the dirty part of the window (everything with all) into its backing store.
void displayWindow(rt::Id window, bool all, const NSRect *onlyBase = nullptr);
double screenBackingScale();
NSRect screenFrame();
// Sends viewWillMoveToWindow: / sets the window / viewDidMoveToWindow through a subtree.
void moveTreeToWindow(rt::Id view, rt::Id window);
void clearNeedsDisplay(rt::Id view);

} // namespace hk
