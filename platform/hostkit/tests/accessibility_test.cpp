// Accessibility: the attribute form in-host code reads ("AXChildren", "AXPosition", "AXSize",
// "AXDescription", "AXTitle", "AXRole"), positions on the virtual screen that convert back to view
// coordinates, elements placed in their parent view, and the roles of views and controls.

#include "hostkit/geometry.h"
#include "hostkit/names.h"
#include "testsupport/hostkitfixtures.h"

#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

bool yes(Id, Sel)
{
    return true;
}

Value attr(rt::Id element, const char *name)
{
    return send(element, "accessibilityAttributeValue:"_sel, hk::str(name).get());
}

Obj element(const char *role, const char *label, rt::Id parent, Rect frameInParent)
{
    const Obj e =
        send<Obj>(cls("NSAccessibilityElement"), "accessibilityElementWithRole:frame:label:parent:"_sel,
                  hk::str(role).get(), NSZeroRect, hk::str(label).get(), parent);
    send(e, "setAccessibilityFrameInParentSpace:"_sel, frameInParent);
    return e;
}

} // namespace

TEST(Accessibility, rowsAndRegionsOnTheVirtualScreen)
{
    Class *headerClass =
        ClassBuilder("AxTrackHeaderView", cls("NSView")).method(def<&yes>("isFlipped")).registerClass();
    const Obj w =
        send<Obj>(send<Obj>(cls("NSWindow"), "alloc"_sel), "initWithContentRect:styleMask:backing:defer:"_sel,
                  NSMakeRect(100, 200, 400, 300), 1, 2, false);
    const Obj header =
        send<Obj>(send<Obj>(headerClass, "alloc"_sel), "initWithFrame:"_sel, NSMakeRect(10, 10, 300, 100));
    send(send<Obj>(w, "contentView"_sel), "addSubview:"_sel, header.get());

    // Two rows, top to bottom; the second is a folder (it has a disclosure triangle).
    const Obj row1 = element("AXRow", "Audio 1", header, NSMakeRect(0, 0, 300, 40));
    const Obj row2 = element("AXRow", "Folder", header, NSMakeRect(0, 40, 300, 60));
    const Obj triangle = element(NSAccessibilityDisclosureTriangleRole, "", row2, NSZeroRect);
    send(row2, "setAccessibilityChildren:"_sel, hk::array({triangle}).get());
    send(row1, "setAccessibilityTitle:"_sel, hk::str("Track").get());
    send(header, "setAccessibilityChildren:"_sel, hk::array({row1, row2}).get());

    const auto rows = hk::items(attr(header, NSAccessibilityChildrenAttribute).toRef());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(send<Size>(attr(rows[1], NSAccessibilitySizeAttribute).toRef(), "sizeValue"_sel).height, 60);
    const auto folderChildren = hk::items(attr(rows[1], NSAccessibilityChildrenAttribute).toRef());
    ASSERT_EQ(folderChildren.size(), 1u);
    EXPECT_EQ(hk::qstr(attr(folderChildren[0], NSAccessibilityRoleAttribute).toRef()),
              NSAccessibilityDisclosureTriangleRole);
    EXPECT_EQ(hk::qstr(attr(rows[0], NSAccessibilityDescriptionAttribute).toRef()), "Audio 1");
    EXPECT_EQ(hk::qstr(attr(rows[0], NSAccessibilityTitleAttribute).toRef()), "Track");
    EXPECT_TRUE(attr(rows[1], NSAccessibilityTitleAttribute).isNil());

    // The first row's bottom-left corner on the screen: the header's top 40 points, in a flipped view.
    const Point position =
        send<Point>(attr(rows[0], NSAccessibilityPositionAttribute).toRef(), "pointValue"_sel);
    EXPECT_EQ(position, (Point{100 + 10, 200 + 10 + 100 - 40}));
    // Back from the screen through the window to the view, as the region overlay converts them.
    const Rect onScreen{position,
                        send<Size>(attr(rows[0], NSAccessibilitySizeAttribute).toRef(), "sizeValue"_sel)};
    const Rect inWindow = send<Rect>(w, "convertRectFromScreen:"_sel, onScreen);
    EXPECT_EQ(send<Rect>(header, "convertRect:fromView:"_sel, inWindow, nullptr), NSMakeRect(0, 0, 300, 40));
}

TEST(Accessibility, viewsAndControlsHaveRoles)
{
    const Obj v = send<Obj>(make("NSView"), "initWithFrame:"_sel, NSMakeRect(0, 0, 100, 100));
    const Obj button = send<Obj>(cls("NSButton"), "buttonWithTitle:target:action:"_sel,
                                 hk::str("Close").get(), nullptr, Sel());
    const Obj label = send<Obj>(cls("NSTextField"), "labelWithString:"_sel, hk::str("Name").get());
    send(v, "addSubview:"_sel, button.get());
    send(v, "addSubview:"_sel, label.get());
    EXPECT_EQ(hk::qstr(attr(v, NSAccessibilityRoleAttribute).toRef()), NSAccessibilityGroupRole);
    EXPECT_EQ(hk::items(attr(v, NSAccessibilityChildrenAttribute).toRef()).size(), 2u);
    EXPECT_EQ(hk::qstr(attr(button, NSAccessibilityRoleAttribute).toRef()), NSAccessibilityButtonRole);
    EXPECT_EQ(hk::qstr(attr(button, NSAccessibilityTitleAttribute).toRef()), "Close");
    EXPECT_EQ(hk::qstr(attr(label, NSAccessibilityRoleAttribute).toRef()), NSAccessibilityStaticTextRole);
    // Not in a window: nowhere on the screen.
    EXPECT_EQ(send<Point>(attr(button, NSAccessibilityPositionAttribute).toRef(), "pointValue"_sel),
              (Point{0, 0}));
    EXPECT_TRUE(attr(v, "AXUnknown").isNil());
    send(label, "setHidden:"_sel, true);
    EXPECT_EQ(hk::items(attr(v, NSAccessibilityChildrenAttribute).toRef()).size(), 1u);
}
