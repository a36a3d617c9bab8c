// Accessibility: views, windows and NSAccessibilityElement answer the attribute getters and the
// older accessibilityAttributeValue: form ("AXChildren", "AXPosition", "AXSize", "AXDescription",
// "AXTitle", "AXRole", ...). Positions are screen coordinates of the one virtual screen, origin at
// the bottom left, the same as window frames.

#include "accessors.h"
#include "names.h"
#include "viewdata.h"

namespace hk {

namespace {

// What an NSAccessibilityElement stores. While frameInParentSpace is set and the parent is a
// living view, it decides the element's frame; otherwise frame does. The parent is held weakly, so
// an element does not keep its view alive.
struct ElementData
{
    AccessibilityData a;
    rt::Weak<rt::Object> parent;
    NSRect frame;                             // in screen coordinates
    std::optional<NSRect> frameInParentSpace; // in the parent view's coordinates
};

// Usable only after registerAccessibilityClasses() has bound it to the class.
IvarSlot<ElementData> g_element;
rt::Class *g_elementClass = nullptr;

// Finds the stored attributes in the view's own data, or else in the element's. What is not a view
// is taken for an NSAccessibilityElement, so a window must not be passed; windows get none of the
// accessors built on this.
AccessibilityData &axOf(rt::Id self)
{
    if (ViewData *v = viewData(self))
        return v->accessibility;
    return g_element(self).a;
}

// Maps a rectangle from the view's coordinates to the window's and then shifts it by the window's
// origin: one that lands at (10, 20) in a window at (100, 200) gives (110, 220). A view outside
// any window has no place on the screen and gives the zero rectangle.
NSRect screenRectOfView(rt::Id view, const NSRect &r)
{
    rt::Id w = windowOf(view);
    if (!w)
        return NSZeroRect;
    return NSOffsetRect(mapRect(toBase(view), r), windowFrame(w).origin.x, windowFrame(w).origin.y);
}

// The old attribute form, answered through the getters so subclasses' overrides count.
rt::Value attributeValue(rt::Id self, rt::Sel, rt::Id name)
{
    const QString n = qstr(name);
    // An object that does not implement the getter gives an empty value, so the old form can be
    // asked of views, windows and elements alike.
    auto ask = [&](rt::Sel getter) {
        return rt::respondsToSelector(self, getter) ? rt::send(self, getter) : rt::Value();
    };
    if (n == QLatin1String(NSAccessibilityChildrenAttribute))
        return ask("accessibilityChildren"_sel);
    if (n == QLatin1String(NSAccessibilityParentAttribute))
        return ask("accessibilityParent"_sel);
    if (n == QLatin1String(NSAccessibilityRoleAttribute))
        return ask("accessibilityRole"_sel);
    if (n == QLatin1String(NSAccessibilityTitleAttribute))
        return ask("accessibilityTitle"_sel);
    // The old description attribute is answered by the newer label getter.
    if (n == QLatin1String(NSAccessibilityDescriptionAttribute))
        return ask("accessibilityLabel"_sel);
    if (n == QLatin1String("AXValue"))
        return ask("accessibilityValue"_sel);
    // Unlike the attributes above, this one is a number even when the getter is missing: such an
    // object reads as not selected.
    if (n == QLatin1String(NSAccessibilitySelectedAttribute))
        return number(rt::respondsToSelector(self, "isAccessibilitySelected"_sel) &&
                      rt::send<bool>(self, "isAccessibilitySelected"_sel));
    // Position and size are both cut from accessibilityFrame, so a subclass that overrides that
    // one getter changes the two together.
    if (n == QLatin1String(NSAccessibilityPositionAttribute) ||
        n == QLatin1String(NSAccessibilitySizeAttribute)) {
        if (!rt::respondsToSelector(self, "accessibilityFrame"_sel))
            return {};
        const NSRect f = rt::send<NSRect>(self, "accessibilityFrame"_sel);
        return n == QLatin1String(NSAccessibilityPositionAttribute) ? valueWithPoint(f.origin)
                                                                    : valueWithSize(f.size);
    }
    return {};
}

// The list is the same for views, windows and elements; it does not look at which getters the
// object has.
Obj attributeNames(rt::Id, rt::Sel)
{
    std::vector<Obj> names;
    for (const char *n :
         {NSAccessibilityChildrenAttribute, NSAccessibilityParentAttribute, NSAccessibilityRoleAttribute,
          NSAccessibilityTitleAttribute, NSAccessibilityDescriptionAttribute,
          NSAccessibilityPositionAttribute, NSAccessibilitySizeAttribute, NSAccessibilitySelectedAttribute})
        names.push_back(str(n));
    return array(names);
}

// Setters and stored values shared by views and elements.
void setChildren(rt::Id self, rt::Sel, rt::Id list)
{
    // Null and an empty list differ: null forgets the stored list, so a view reports its subviews
    // again, while an empty list is kept and means no children.
    if (list)
        axOf(self).children = items(list);
    else
        axOf(self).children.reset();
}

// NSView
Obj viewRole(rt::Id self, rt::Sel)
{
    // A role set from outside wins over the class's default, here and in the role getters of the
    // controls below.
    return axOf(self).role ? axOf(self).role : str(NSAccessibilityGroupRole);
}
rt::Value viewChildren(rt::Id self, rt::Sel)
{
    // A list that was set replaces the subviews altogether, even when it is empty.
    if (const auto &c = axOf(self).children)
        return array(*c);
    std::vector<Obj> visible;
    // Hidden subviews are left out, so three subviews with one hidden give two children. The flag
    // is asked by message, which lets a subclass's override count.
    for (const Obj &s : viewData(self)->subviews)
        if (!rt::send<bool>(s, "isHidden"_sel))
            visible.push_back(s);
    return array(visible);
}
rt::Value viewParent(rt::Id self, rt::Sel)
{
    // The view at the top of the tree has no superview and answers with its window, which joins
    // the views to the window in the accessibility tree.
    if (Obj s = viewData(self)->superview.lock())
        return rt::Value(s);
    return rt::Value(viewData(self)->window.lock());
}
NSRect viewFrame(rt::Id self, rt::Sel)
{
    // The bounds are in the view's own coordinates, as screenRectOfView expects; the view's frame
    // would be in those of its superview.
    return screenRectOfView(self, viewData(self)->bounds);
}

Obj buttonRole(rt::Id self, rt::Sel)
{
    return axOf(self).role ? axOf(self).role : str(NSAccessibilityButtonRole);
}
rt::Value buttonTitle(rt::Id self, rt::Sel)
{
    // Without a title set for accessibility, the button's visible title is used.
    return axOf(self).title ? rt::Value(axOf(self).title) : rt::send(self, "title"_sel);
}
Obj fieldRole(rt::Id self, rt::Sel)
{
    if (axOf(self).role)
        return axOf(self).role;
    // Asked anew on each call, so the role follows when a field is made editable or read-only.
    return str(rt::send<bool>(self, "isEditable"_sel) ? NSAccessibilityTextFieldRole
                                                      : NSAccessibilityStaticTextRole);
}
rt::Value fieldValue(rt::Id self, rt::Sel)
{
    return rt::send(self, "stringValue"_sel);
}
Obj roleOr(rt::Id self, const char *role)
{
    return axOf(self).role ? axOf(self).role : str(role);
}
Obj tableRole(rt::Id self, rt::Sel)
{
    return roleOr(self, "AXTable");
}
Obj outlineRole(rt::Id self, rt::Sel)
{
    return roleOr(self, "AXOutline");
}
Obj popUpRole(rt::Id self, rt::Sel)
{
    return roleOr(self, "AXPopUpButton");
}

// NSWindow
Obj windowRole(rt::Id, rt::Sel)
{
    return str(NSAccessibilityWindowRole);
}
Obj windowChildren(rt::Id self, rt::Sel)
{
    Obj content = rt::send<Obj>(self, "contentView"_sel);
    // A window reports its content view alone; the other views are reached through that one.
    // Without a content view the list is empty, not null.
    return content ? array({content}) : array();
}
NSRect windowFrameM(rt::Id self, rt::Sel)
{
    return windowFrame(self);
}
rt::Value windowTitle(rt::Id self, rt::Sel)
{
    return rt::send(self, "title"_sel);
}

// NSAccessibilityElement
Obj elementWith(rt::Class *cls, rt::Sel, rt::Id role, NSRect frame, rt::Id label, rt::Id parent)
{
    Obj e = newObject(cls);
    // Role and label are copied, so a mutable string the caller changes later does not alter the
    // element. The frame is taken as screen coordinates.
    g_element(e).a.role = rt::send<Obj>(role, "copy"_sel);
    g_element(e).a.label = rt::send<Obj>(label, "copy"_sel);
    g_element(e).frame = frame;
    g_element(e).parent = parent;
    return e;
}
rt::Id elementRole(rt::Id self, rt::Sel)
{
    return g_element(self).a.role;
}
rt::Value elementChildren(rt::Id self, rt::Sel)
{
    // Where a view falls back to its subviews, an element without a stored list has nothing to
    // derive one from and gives an empty value.
    const auto &c = g_element(self).a.children;
    return c ? rt::Value(array(*c)) : rt::Value();
}
NSRect elementFrame(rt::Id self, rt::Sel)
{
    // A frame in the parent's space is converted on each call, so the element moves along with its
    // view and window. If the parent is gone or is no view, the stored screen frame is the
    // fallback.
    const ElementData &d = g_element(self);
    if (d.frameInParentSpace) {
        Obj parent = d.parent.lock();
        if (parent && isView(parent))
            return screenRectOfView(parent, *d.frameInParentSpace);
    }
    return d.frame;
}
void setElementFrame(rt::Id self, rt::Sel, NSRect f)
{
    g_element(self).frame = f;
    // The frame set last counts: without this reset an earlier frame in the parent's space would
    // keep hiding the new one.
    g_element(self).frameInParentSpace.reset();
}
NSRect elementFrameInParent(rt::Id self, rt::Sel)
{
    // A screen frame is not converted back, so an element given only that answers with the zero
    // rectangle.
    return g_element(self).frameInParentSpace.value_or(NSZeroRect);
}
void setElementFrameInParent(rt::Id self, rt::Sel, NSRect f)
{
    // The screen frame stays stored beneath this one, for when the parent cannot be used.
    g_element(self).frameInParentSpace = f;
}

// The tables from here on only list methods; registerAccessibilityClasses() decides which class
// receives which. The stored accessors are built on axOf, so they suit views and elements but not
// windows.
HK_METHODS(kCommon, rt::def<&attributeValue>("accessibilityAttributeValue:"),
           rt::def<&attributeNames>("accessibilityAttributeNames"))
HK_METHODS(kStored, copySetter<axOf, &AccessibilityData::role>("setAccessibilityRole:"),
           getter<axOf, &AccessibilityData::label>("accessibilityLabel"),
           copySetter<axOf, &AccessibilityData::label>("setAccessibilityLabel:"),
           getter<axOf, &AccessibilityData::title>("accessibilityTitle"),
           copySetter<axOf, &AccessibilityData::title>("setAccessibilityTitle:"),
           getter<axOf, &AccessibilityData::value>("accessibilityValue"),
           setter<axOf, &AccessibilityData::value>("setAccessibilityValue:"),
           rt::def<&setChildren>("setAccessibilityChildren:"),
           getter<axOf, &AccessibilityData::selected>("isAccessibilitySelected"),
           setter<axOf, &AccessibilityData::selected>("setAccessibilitySelected:"))
HK_METHODS(kView, rt::def<&viewRole>("accessibilityRole"), rt::def<&viewChildren>("accessibilityChildren"),
           rt::def<&viewParent>("accessibilityParent"), rt::def<&viewFrame>("accessibilityFrame"))
HK_METHODS(kButton, rt::def<&buttonRole>("accessibilityRole"), rt::def<&buttonTitle>("accessibilityTitle"))
HK_METHODS(kField, rt::def<&fieldRole>("accessibilityRole"), rt::def<&fieldValue>("accessibilityValue"))
HK_METHODS(kTable, rt::def<&tableRole>("accessibilityRole"))
HK_METHODS(kOutline, rt::def<&outlineRole>("accessibilityRole"))
HK_METHODS(kPopUp, rt::def<&popUpRole>("accessibilityRole"))
HK_METHODS(kWindow, rt::def<&windowRole>("accessibilityRole"),
           rt::def<&windowChildren>("accessibilityChildren"), rt::def<&windowFrameM>("accessibilityFrame"),
           rt::def<&windowTitle>("accessibilityTitle"))
HK_METHODS(kElement, rt::def<&elementRole>("accessibilityRole"),
           rt::def<&elementChildren>("accessibilityChildren"),
           getter<g_element, &ElementData::parent>("accessibilityParent"),
           setter<g_element, &ElementData::parent>("setAccessibilityParent:"),
           rt::def<&elementFrame>("accessibilityFrame"), rt::def<&setElementFrame>("setAccessibilityFrame:"),
           rt::def<&elementFrameInParent>("accessibilityFrameInParentSpace"),
           rt::def<&setElementFrameInParent>("setAccessibilityFrameInParentSpace:"))
HK_METHODS(kElementClass, rt::def<&elementWith>("accessibilityElementWithRole:frame:label:parent:"))

} // namespace

// Creates the element class and adds the accessibility methods to classes that exist already.
// Those are looked up by name, so the view, control and window classes have to be registered
// before this runs.
void registerAccessibilityClasses()
{
    g_elementClass = rt::ClassBuilder("NSAccessibilityElement", rt::rootClass())
                         .ivar<ElementData>("_hkAccessibilityElement")
                         .methods(kElement())
                         .classMethods(kElementClass())
                         .registerClass();
    // The slot needs the registered class and the same ivar name as given above; elements can be
    // created only after this.
    g_element.bind(g_elementClass, "_hkAccessibilityElement");
    // This loop looks NSAccessibilityElement up by name too, so it has to follow the registration
    // above.
    for (const char *c : {"NSView", "NSWindow", "NSAccessibilityElement"})
        rt::addMethods(requireClass(c), kCommon());
    rt::addMethods(requireClass("NSView"), kStored());
    rt::addMethods(g_elementClass, kStored());
    // The general view methods go on NSView, and the controls below get their own versions of
    // some, such as the role, on their own classes. A control thus overrides only what differs and
    // inherits the rest, including the stored accessors.
    rt::addMethods(requireClass("NSView"), kView());
    rt::addMethods(requireClass("NSButton"), kButton());
    rt::addMethods(requireClass("NSTextField"), kField());
    rt::addMethods(requireClass("NSTableView"), kTable());
    rt::addMethods(requireClass("NSOutlineView"), kOutline());
    rt::addMethods(requireClass("NSPopUpButton"), kPopUp());
    rt::addMethods(requireClass("NSWindow"), kWindow());
}

} // namespace hk
