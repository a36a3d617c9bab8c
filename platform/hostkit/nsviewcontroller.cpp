// NSViewController and NSWindowController: a view controller sits in the responder chain between
// its view and the view's superview; a window controller after its window.

#include "accessors.h"
#include "viewdata.h"

namespace hk {

namespace {

// Registers the two controller classes with the runtime; the state of each lives in a struct held
// in an ivar and reached through a slot. The first request for a view sends loadView, which hands
// a new view to setView:, and that records the controller in the view's data. A window controller
// links itself to its window in the same two-way manner. Registration has to come first, because
// it binds the slots that the methods use.
struct ViewControllerData
{
    Obj view;
    Obj representedObject;
    Obj title;
};

struct WindowControllerData
{
    Obj window;
};

IvarSlot<ViewControllerData> g_vc;
IvarSlot<WindowControllerData> g_wc;
rt::Class *g_vcClass = nullptr;
rt::Class *g_wcClass = nullptr;

// Ignores the nib name and bundle; the view comes from loadView when first asked for.
rt::Id initWithNib(rt::Id self, rt::Sel, rt::Id, rt::Id)
{
    return self;
}
void loadView(rt::Id self, rt::Sel)
{
    rt::send(self, "setView:"_sel, newObject("NSView").get());
}
rt::Id view(rt::Id self, rt::Sel)
{
    // Sent as a message so that a subclass's loadView takes effect. If that sets no view, the
    // result is null and the next call tries again.
    if (!g_vc(self).view)
        rt::send(self, "loadView"_sel);
    return g_vc(self).view;
}
void setView(rt::Id self, rt::Sel, rt::Id v)
{
    // Clear the old view's link only if it still names this controller; a view already taken over
    // by another keeps its new one.
    if (Obj old = g_vc(self).view)
        if (ViewData *d = viewData(old); d && d->viewController.lock().get() == self)
            d->viewController.reset();
    g_vc(self).view = Obj(v);
    if (ViewData *d = viewData(v))
        d->viewController = self;
}
bool isViewLoaded(rt::Id self, rt::Sel)
{
    return bool(g_vc(self).view);
}
// After the controller: an explicitly set responder, else its view's superview.
rt::Value vcNextResponder(rt::Id self, rt::Sel)
{
    if (rt::Value explicitNext = rt::sendSuper(g_vcClass, self, "nextResponder"_sel); !explicitNext.isNil())
        return explicitNext;
    // Reads the field directly, so walking the responder chain does not load a view.
    if (ViewData *d = viewData(g_vc(self).view))
        return rt::Value(d->superview.lock());
    return {};
}

rt::Id initWithWindow(rt::Id self, rt::Sel, rt::Id window)
{
    rt::send(self, "setWindow:"_sel, window);
    return self;
}
void setWindow(rt::Id self, rt::Sel, rt::Id w)
{
    // Unlink the old window before linking the new one. When both are the same window, the link is
    // cleared and then set again.
    if (Obj old = g_wc(self).window)
        rt::send(old, "setWindowController:"_sel, nullptr);
    g_wc(self).window = Obj(w);
    if (w)
        rt::send(w, "setWindowController:"_sel, self);
}

HK_METHODS(kVcMethods, rt::def<&initWithNib>("initWithNibName:bundle:"), rt::def<&loadView>("loadView"),
           rt::def<&view>("view"), rt::def<&setView>("setView:"), rt::def<&isViewLoaded>("isViewLoaded"),
           getter<g_vc, &ViewControllerData::representedObject>("representedObject"),
           setter<g_vc, &ViewControllerData::representedObject>("setRepresentedObject:"),
           getter<g_vc, &ViewControllerData::title>("title"),
           copySetter<g_vc, &ViewControllerData::title>("setTitle:"),
           rt::def<&vcNextResponder>("nextResponder"))
HK_METHODS(kWcMethods, rt::def<&initWithWindow>("initWithWindow:"),
           getter<g_wc, &WindowControllerData::window>("window"), rt::def<&setWindow>("setWindow:"))

} // namespace

void registerViewControllerClasses()
{
    rt::Class *responder = requireClass("NSResponder");
    g_vcClass = rt::ClassBuilder("NSViewController", responder)
                    .ivar<ViewControllerData>("_hkViewController")
                    .methods(kVcMethods())
                    .registerClass();
    // The slot can be bound only once the class with its ivar is registered.
    g_vc.bind(g_vcClass, "_hkViewController");
    g_wcClass = rt::ClassBuilder("NSWindowController", responder)
                    .ivar<WindowControllerData>("_hkWindowController")
                    .methods(kWcMethods())
                    .registerClass();
    g_wc.bind(g_wcClass, "_hkWindowController");
}

} // namespace hk
