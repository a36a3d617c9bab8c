/*
 * Gives in-host code compile-time C strings for naming notifications, attributes, roles and the
 * like, with no runtime object built during static initialisation. The constants are inline, so
 * several source files can include the header and share one definition of each. They are plain
 * character pointers: == between two of them compares addresses, so compare the contents or turn
 * them into string objects first. Several texts differ from their identifiers, and matching goes
 * by the text, so changing one breaks agreement with code that uses the old text.
 */
#pragma once

// The texts of the platform's named constants that in-host code uses: notification names,
// attribute names, accessibility attributes and roles, appearance names, layer gravities.
// Make string objects of them with hk::str.

inline constexpr const char *NSApplicationWillFinishLaunchingNotification =
    "NSApplicationWillFinishLaunchingNotification";
inline constexpr const char *NSApplicationDidFinishLaunchingNotification =
    "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char *NSWindowDidUpdateNotification = "NSWindowDidUpdateNotification";
inline constexpr const char *NSViewFrameDidChangeNotification = "NSViewFrameDidChangeNotification";

// These texts differ from the identifiers: a foreground colour is filed under NSColor, not under
// NSForegroundColorAttributeName.
inline constexpr const char *NSForegroundColorAttributeName = "NSColor";
inline constexpr const char *NSBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr const char *NSFontAttributeName = "NSFont";
inline constexpr const char *NSParagraphStyleAttributeName = "NSParagraphStyle";

inline constexpr const char *NSAccessibilityChildrenAttribute = "AXChildren";
inline constexpr const char *NSAccessibilityParentAttribute = "AXParent";
inline constexpr const char *NSAccessibilityPositionAttribute = "AXPosition";
inline constexpr const char *NSAccessibilitySizeAttribute = "AXSize";
inline constexpr const char *NSAccessibilityRoleAttribute = "AXRole";
inline constexpr const char *NSAccessibilityTitleAttribute = "AXTitle";
inline constexpr const char *NSAccessibilityDescriptionAttribute = "AXDescription";
inline constexpr const char *NSAccessibilitySelectedAttribute = "AXSelected";
inline constexpr const char *NSAccessibilityGroupRole = "AXGroup";
inline constexpr const char *NSAccessibilityButtonRole = "AXButton";
inline constexpr const char *NSAccessibilityStaticTextRole = "AXStaticText";
inline constexpr const char *NSAccessibilityTextFieldRole = "AXTextField";
inline constexpr const char *NSAccessibilityDisclosureTriangleRole = "AXDisclosureTriangle";
inline constexpr const char *NSAccessibilityRowRole = "AXRow";
inline constexpr const char *NSAccessibilityWindowRole = "AXWindow";

inline constexpr const char *NSAppearanceNameAqua = "NSAppearanceNameAqua";
inline constexpr const char *NSAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";
inline constexpr const char *NSAppearanceNameVibrantDark = "NSAppearanceNameVibrantDark";

// The gravity texts drop the kCAGravity prefix and start in lower case, so kCAGravityResizeAspect
// is matched as resizeAspect.
inline constexpr const char *kCAGravityResize = "resize";
inline constexpr const char *kCAGravityCenter = "center";
inline constexpr const char *kCAGravityResizeAspect = "resizeAspect";

inline constexpr const char *NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace";
inline constexpr const char *NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace";
