// Views and windows: a view tree drawn into a window's image through message sends, flipped and
// unflipped views side by side, coordinate conversion to the window and the screen, visible
// rectangles, rendering into bitmaps, layers, the title bar, display marks and the responder chain.

#include "hostkit/drawing.h"
#include "hostkit/names.h"
#include "hostkit/views.h"
#include "testsupport/hostkitfixtures.h"

#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

// Entry i of the three vectors belongs to the same drawRect: call, because fillDraw appends to
// each once. The log is shared by the tests in this file, so a test that reads it empties it
// first.
struct DrawLog
{
    std::vector<std::string> views;
    std::vector<bool> flippedContexts;
    std::vector<Rect> dirty;
};
DrawLog g_log;

// Host views as the stand-in host would write them: each fills its bounds, then a 10 x 10 marker
// at its own origin.
bool yes(Id, Sel)
{
    return true;
}
void fillDraw(Id self, Sel, Rect dirty)
{
    g_log.views.emplace_back(rt::className(self));
    // Asked of the current context, not of the view, so the log records what the display code set
    // up around the call.
    g_log.flippedContexts.push_back(
        send<bool>(send<Obj>(cls("NSGraphicsContext"), "currentContext"_sel), "isFlipped"_sel));
    g_log.dirty.push_back(dirty);
    const Obj fill = *readIvar<Obj>(self, "fill");
    send(fill, "set"_sel);
    // The fill covers the whole bounds whatever the dirty rectangle is; keeping paint inside the
    // dirty part is left to the context's clip.
    NSRectFill(send<Rect>(self, "bounds"_sel));
    send(send<Obj>(cls("NSColor"), "blackColor"_sel), "set"_sel);
    NSRectFill(NSMakeRect(0, 0, 10, 10));
}

// Builds the class on first use of a name and hands the same class back afterwards. On later calls
// `flipped` is ignored, so a name has to go with one value throughout: GreenFlippedView with true,
// RedView and BlueView with false.
Class *hostView(const char *name, bool flipped)
{
    if (Class *c = lookUpClass(name))
        return c;
    ClassBuilder b(name, cls("NSView"));
    b.ivar<Obj>("fill").method(def<&fillDraw>("drawRect:"));
    if (flipped)
        b.method(def<&yes>("isFlipped"));
    return b.registerClass();
}

// The fill has to be stored before the view is first displayed, since fillDraw sends "set" to
// whatever the ivar holds.
Obj view(const char *cls, bool flipped, Rect frame, Obj fill)
{
    Obj v = send<Obj>(send<Obj>(hostView(cls, flipped), "alloc"_sel), "initWithFrame:"_sel, frame);
    writeIvar<Obj>(v, "fill", fill);
    return v;
}

Obj srgb(double r, double g, double b)
{
    return send<Obj>(cls("NSColor"), "colorWithSRGBRed:green:blue:alpha:"_sel, r, g, b, 1.0);
}

// Style 1 is a titled window and 0 a borderless one; backing 2 is the buffered kind. The tests
// that compute pixel positions from the content rectangle pass 0, so that no title bar adds rows
// to the image.
Obj window(Rect content, std::int64_t style = 1)
{
    return send<Obj>(send<Obj>(cls("NSWindow"), "alloc"_sel),
                     "initWithContentRect:styleMask:backing:defer:"_sel, content, style, 2, false);
}

// Opaque colours as 0xAARRGGBB, the order of Qt's QRgb.
constexpr unsigned kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

// A pixel of the window image at a point of the window's base space (origin bottom left).
unsigned at(const QImage &img, double x, double y)
{
    // Row 0 is the top of the image, so y = 11 in an image 150 high reads row 150 - 1 - 11 = 138.
    return pixelAt(img, int(x), img.height() - 1 - int(y));
}

} // namespace

TEST(Views, treeRenderedWithFlippedContexts)
{
    g_log = {};
    const Obj w = window(NSMakeRect(100, 100, 200, 150), 0);
    // With no title bar the content view's origin is also the base origin, so the frames below add
    // up directly to window points.
    const Obj content = send<Obj>(w, "contentView"_sel);
    // An unflipped red view holding a flipped green one holding an unflipped blue one.
    const Obj red = view("RedView", false, NSMakeRect(10, 10, 180, 130), srgb(1, 0, 0));
    const Obj green = view("GreenFlippedView", true, NSMakeRect(20, 20, 100, 80), srgb(0, 1, 0));
    const Obj blue =
        view("BlueView", false, NSMakeRect(30, 10, 40, 30), srgb(0, 0, 1)); // 10 from green's top
    send(content, "addSubview:"_sel, red.get());
    send(red, "addSubview:"_sel, green.get());
    send(green, "addSubview:"_sel, blue.get());
    // The image is read only after this, since the views paint during display.
    send(w, "display"_sel);
    const QImage img = hk::windowImage(w);
    ASSERT_EQ(img.size(), QSize(200, 150));

    // A parent draws before its subviews; in the other order red's fill would cover green and
    // blue.
    EXPECT_EQ(g_log.views, (std::vector<std::string>{"RedView", "GreenFlippedView", "BlueView"}));
    EXPECT_EQ(g_log.flippedContexts, (std::vector<bool>{false, true, false}));
    // Red's marker at its bottom left; green's at its top left (flipped); blue's at its bottom left.
    EXPECT_EQ(at(img, 11, 11), kBlack);
    // Red's marker spans x 10 to 20, so 21 is just past it, and green starts only at 30.
    EXPECT_EQ(at(img, 21, 11), kRed);
    // Green's lower left corner is at 10 + 20 = 30 in both directions.
    EXPECT_EQ(at(img, 31, 31), kGreen);               // green's bottom left is plain green
    EXPECT_EQ(at(img, 31, 10 + 20 + 80 - 2), kBlack); // green's top left carries its marker
    // Blue lies 10 points below green's top: its frame y is measured downwards in green.
    const double blueTop = 10 + 20 + 80 - 10, blueBottom = blueTop - 30;
    // The point (75, 98) is 15 in from blue's left edge, clear of its 10 wide marker.
    EXPECT_EQ(at(img, 10 + 20 + 30 + 15, blueTop - 2), kBlue);
    // One point in from blue's lower left corner at (60, 70), where an unflipped view has its
    // origin.
    EXPECT_EQ(at(img, 10 + 20 + 30 + 1, blueBottom + 1), kBlack);
    EXPECT_EQ(at(img, 10 + 20 + 30 + 15, blueBottom - 2), kGreen);
    // The window's own background: its colour as drawn on the sRGB screen.
    const Color background = hk::srgbOf(send<Obj>(cls("NSColor"), "windowBackgroundColor"_sel));
    // The point (5, 5) lies outside red, which begins at 10, so nothing but the background was
    // painted there.
    EXPECT_EQ(QColor::fromRgba(at(img, 5, 5)).red(), int(std::lround(background.r * 255)));
}

TEST(Views, conversionThroughFlippedViewsAndTheScreen)
{
    // The window stands away from the screen's origin, so a conversion that forgot the window's
    // position would give a different result.
    const Obj w = window(NSMakeRect(300, 200, 200, 150), 0);
    const Obj outer = view("RedView", false, NSMakeRect(10, 10, 180, 130), srgb(1, 0, 0));
    const Obj flipped = view("GreenFlippedView", true, NSMakeRect(20, 20, 100, 80), srgb(0, 1, 0));
    send(send<Obj>(w, "contentView"_sel), "addSubview:"_sel, outer.get());
    send(outer, "addSubview:"_sel, flipped.get());

    // A null view stands for the window's base space. The flipped view covers y 30 to 110 there,
    // so a strip 5 high at its top has its lower edge at 105.
    const Rect inBase = send<Rect>(flipped, "convertRect:toView:"_sel, NSMakeRect(0, 0, 10, 5), nullptr);
    EXPECT_EQ(inBase, NSMakeRect(30, 30 + 80 - 5, 10, 5)); // the top-left corner of the flipped view
    EXPECT_EQ(send<Rect>(flipped, "convertRect:fromView:"_sel, inBase, nullptr), NSMakeRect(0, 0, 10, 5));
    // The flipped view's origin is its top left corner: x 20 and y 20 + 80 = 100 in the unflipped
    // outer view.
    EXPECT_EQ(send<Point>(outer, "convertPoint:fromView:"_sel, Point{0, 0}, flipped.get()), (Point{20, 100}));
    const Rect onScreen = send<Rect>(w, "convertRectToScreen:"_sel, inBase);
    // The base point (30, 105) moved by the window's origin (300, 200).
    EXPECT_EQ(onScreen.origin, (Point{330, 305}));
    EXPECT_EQ(send<Rect>(w, "convertRectFromScreen:"_sel, onScreen), inBase);
}

TEST(Views, visibleRectIsClippedByAncestors)
{
    // Neither view is in a window; the clipping comes from the superviews alone.
    const Obj outer = view("RedView", false, NSMakeRect(0, 0, 100, 100), srgb(1, 0, 0));
    const Obj inner = view("BlueView", false, NSMakeRect(80, -10, 50, 50), srgb(0, 0, 1));
    send(outer, "addSubview:"_sel, inner.get());
    // Inner spans x 80 to 130 and y -10 to 40 in outer. Outer's bounds leave x 80 to 100 and y 0
    // to 40, which in inner's own coordinates starts at (0, 10) and measures 20 by 40.
    EXPECT_EQ(send<Rect>(inner, "visibleRect"_sel), NSMakeRect(0, 10, 20, 40));
    send(inner, "setFrame:"_sel, NSMakeRect(200, 0, 10, 10));
    // A view wholly outside its superview gets the zero rectangle, not an empty one at some other
    // origin.
    EXPECT_EQ(send<Rect>(inner, "visibleRect"_sel), NSZeroRect);
    send(inner, "setFrame:"_sel, NSMakeRect(0, 0, 10, 10));
    // Inner now lies fully inside outer and is not hidden itself, so the empty result can only
    // come from the hidden ancestor.
    send(outer, "setHidden:"_sel, true);
    EXPECT_EQ(send<Rect>(inner, "visibleRect"_sel), NSZeroRect);
}

TEST(Views, cacheDisplayRendersAStripOfAFlippedView)
{
    g_log = {};
    const Obj flipped = view("GreenFlippedView", true, NSMakeRect(0, 0, 60, 40), srgb(0, 1, 0));
    const Obj top = view("BlueView", false, NSMakeRect(0, 0, 60, 5), srgb(0, 0, 1)); // its top 5 points
    send(flipped, "addSubview:"_sel, top.get());
    // The strip takes in blue's 5 rows and the first 3 rows of green below them.
    const Rect strip = NSMakeRect(0, 0, 60, 8);
    const Obj rep = send<Obj>(flipped, "bitmapImageRepForCachingDisplayInRect:"_sel, strip);
    ASSERT_TRUE(rep);
    // One pixel per point: the bitmap has the size of the strip, not of the whole view.
    EXPECT_EQ(send<std::int64_t>(rep, "pixelsWide"_sel), 60);
    EXPECT_EQ(send<std::int64_t>(rep, "pixelsHigh"_sel), 8);
    send(flipped, "cacheDisplayInRect:toBitmapImageRep:"_sel, strip, rep.get());
    auto color = [&](int x, int y) {
        return hk::srgbOf(send<Obj>(rep, "colorAtX:y:"_sel, x, y));
    };
    EXPECT_EQ(color(30, 0), Color::srgb(0, 0, 1)); // row 0 is the top of the strip: the blue view
    // Row 6 is below blue, and column 30 is clear of green's own marker.
    EXPECT_EQ(color(30, 6), Color::srgb(0, 1, 0));
    // Blue is only 5 high, so its 10 high marker fills columns 0 to 9 of all five rows.
    EXPECT_EQ(color(2, 2), Color::srgb(0, 0, 0)); // blue's marker at its own bottom left... clipped to 5
    // No window is involved here, yet the context still changes direction for the unflipped
    // subview.
    EXPECT_EQ(g_log.flippedContexts, (std::vector<bool>{true, false}));
    // The root view is handed the requested strip as its dirty rectangle, not its full bounds.
    EXPECT_EQ(g_log.dirty.front(), strip);
}

TEST(Views, layersDrawUnderTheViewsAndKeepNamedSublayers)
{
    const Obj w = window(NSMakeRect(0, 0, 50, 50), 0);
    // A plain NSView paints nothing itself, so what shows at its place comes from the layers.
    const Obj v = send<Obj>(make("NSView"), "initWithFrame:"_sel, NSMakeRect(10, 10, 30, 30));
    send(v, "setWantsLayer:"_sel, true);
    const Obj layer = send<Obj>(v, "layer"_sel);
    ASSERT_TRUE(layer);
    send(layer, "setBackgroundColor:"_sel, send<Obj>(srgb(1, 0, 0), "CGColor"_sel).get());
    QImage blue(4, 4, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    const Obj knob = send<Obj>(cls("CALayer"), "layer"_sel);
    send(knob, "setName:"_sel, hk::str("knob").get());
    send(knob, "setContents:"_sel, hk::makeCGImage(blue).get());
    // The contents are 4 x 4 and the layer is 10 x 10; the resize gravity stretches the image to
    // fill it.
    send(knob, "setContentsGravity:"_sel, hk::str(kCAGravityResize).get());
    send(knob, "setFrame:"_sel, NSMakeRect(0, 0, 10, 10));
    send(layer, "addSublayer:"_sel, knob.get());
    send(send<Obj>(w, "contentView"_sel), "addSubview:"_sel, v.get());
    send(w, "display"_sel);
    const QImage img = hk::windowImage(w);
    // This is (15, 15) in the layer, outside the knob, which ends at 10.
    EXPECT_EQ(at(img, 25, 25), kRed);
    EXPECT_EQ(at(img, 15, 15), kBlue); // the sublayer, its image stretched over 10 x 10
    const auto subs = hk::items(send<Obj>(layer, "sublayers"_sel));
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(hk::qstr(send<Obj>(subs[0], "name"_sel)), "knob");
    EXPECT_EQ(send<Rect>(knob, "frame"_sel), NSMakeRect(0, 0, 10, 10));
    // The position is that of the anchor point, by default the middle of the layer: half of 10
    // each way.
    EXPECT_EQ(send<Point>(knob, "position"_sel), (Point{5, 5}));
}

TEST(Windows, titlebarViewHoldsTheTitleField)
{
    const Obj w = window(NSMakeRect(0, 0, 120, 80));
    send(w, "setTitle:"_sel, hk::str("Mixer").get());
    // The content keeps the 80 points asked for, and the title bar adds 22 to the frame.
    EXPECT_EQ(send<Rect>(w, "frame"_sel).size.height, 80 + 22);
    const Obj frameView = send<Obj>(send<Obj>(w, "contentView"_sel), "superview"_sel);
    ASSERT_TRUE(frameView);
    Obj container;
    // The container is found by the selector it answers, so its place among the frame view's
    // subviews does not matter.
    for (const Obj &s : hk::items(send<Obj>(frameView, "subviews"_sel)))
        if (respondsToSelector(s, "associatedThemeFrame"_sel))
            container = s;
    ASSERT_TRUE(container);
    EXPECT_EQ(send<Obj>(container, "associatedThemeFrame"_sel).get(), frameView.get());
    const auto bars = hk::items(send<Obj>(container, "subviews"_sel));
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(hk::qstr(send<Obj>(bars[0], "className"_sel)), "NSTitlebarView");
    const auto fields = hk::items(send<Obj>(bars[0], "subviews"_sel));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_TRUE(send<bool>(fields[0], "isKindOfClass:"_sel, cls("NSTextField")));
    EXPECT_EQ(hk::qstr(send<Obj>(fields[0], "stringValue"_sel)), "Mixer");
    // A title coloured red draws red in the title bar.
    send(fields[0], "setTextColor:"_sel, srgb(1, 0, 0).get());
    send(w, "display"_sel);
    // The image covers the whole frame, title bar included.
    const QImage img = hk::windowImage(w);
    int red = 0;
    // The title bar is the top 22 rows, so pixelAt is used with image rows directly instead of
    // at(), which counts from the bottom.
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 22; ++y)
            red += pixelAt(img, x, y) == kRed;
    // A lower bound is enough to show that the title was drawn in red, without tying the test to
    // exact glyph shapes.
    EXPECT_GT(red, 10);
}

TEST(Windows, updatePostsDidUpdateForVisibleWindows)
{
    const Obj w = window(NSMakeRect(0, 0, 10, 10));
    // The block refers to this local, so the observer must not stay registered after the test has
    // returned.
    std::vector<Id> updated;
    Obj token = send<Obj>(send<Obj>(cls("NSNotificationCenter"), "defaultCenter"_sel),
                          "addObserverForName:object:queue:usingBlock:"_sel,
                          hk::str(NSWindowDidUpdateNotification).get(), nullptr, nullptr,
                          hk::block([&](Args a) {
                              updated.push_back(send<Obj>(a[0].toObject(), "object"_sel).get());
                              return Value();
                          }).get());
    const Obj app = hk::sharedApplication();
    send(app, "updateWindows"_sel); // not visible yet
    EXPECT_TRUE(updated.empty());
    send(w, "makeKeyAndOrderFront:"_sel, nullptr);
    send(app, "updateWindows"_sel);
    // The observer names no object and so hears of any window. One entry therefore means that no
    // other window posted.
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0], w.get());
    EXPECT_TRUE(send<bool>(send<Obj>(app, "windows"_sel), "containsObject:"_sel, w.get()));
    send(send<Obj>(cls("NSNotificationCenter"), "defaultCenter"_sel), "removeObserver:"_sel, token.get());
}

TEST(Views, displayMarksAndWindowMoves)
{
    g_log = {};
    const Obj w = window(NSMakeRect(0, 0, 50, 50), 0);
    const Obj v = view("RedView", false, NSMakeRect(0, 0, 20, 20), srgb(1, 0, 0));
    send(v, "display"_sel); // not in a window: nothing to draw into
    EXPECT_TRUE(g_log.views.empty());
    send(send<Obj>(w, "contentView"_sel), "addSubview:"_sel, v.get());
    // Joining a window's tree leaves the view marked for display; the window's display below
    // clears the mark.
    EXPECT_TRUE(send<bool>(v, "needsDisplay"_sel));
    EXPECT_EQ(send<Obj>(v, "window"_sel).get(), w.get());
    send(w, "display"_sel);
    EXPECT_FALSE(send<bool>(v, "needsDisplay"_sel));
    // Emptied again so that the entries checked next come from displayIfNeeded alone.
    g_log = {};
    send(v, "setNeedsDisplayInRect:"_sel, NSMakeRect(2, 2, 3, 3));
    send(w, "displayIfNeeded"_sel);
    // An ASSERT, because the next line reads the first element of a log that would be empty had
    // nothing been drawn.
    ASSERT_EQ(g_log.views, std::vector<std::string>{"RedView"});
    EXPECT_EQ(g_log.dirty[0], NSMakeRect(2, 2, 3, 3));
    send(v, "removeFromSuperview"_sel);
    EXPECT_FALSE(send<Obj>(v, "window"_sel));
}

TEST(Views, frameChangesAreAnnounced)
{
    const Obj v = view("RedView", false, NSMakeRect(0, 0, 20, 20), srgb(1, 0, 0));
    int seen = 0;
    // Registered for this view only, so frame changes of other views are not counted.
    Obj token =
        send<Obj>(send<Obj>(cls("NSNotificationCenter"), "defaultCenter"_sel),
                  "addObserverForName:object:queue:usingBlock:"_sel,
                  hk::str(NSViewFrameDidChangeNotification).get(), v.get(), nullptr, hk::block([&](Args) {
                                                                                         ++seen;
                                                                                         return Value();
                                                                                     }).get());
    // The width goes from 20 to 30: the one change that counts towards `seen`.
    send(v, "setFrameSize:"_sel, Size{30, 20});
    send(v, "setFrame:"_sel, NSMakeRect(0, 0, 30, 20)); // unchanged: no notice
    EXPECT_EQ(seen, 1);
    // The bounds took the new size along with the frame.
    EXPECT_EQ(send<Rect>(v, "bounds"_sel), NSMakeRect(0, 0, 30, 20));
    send(send<Obj>(cls("NSNotificationCenter"), "defaultCenter"_sel), "removeObserver:"_sel, token.get());
}

TEST(Responders, chainThroughControllersToTheWindowController)
{
    const Obj w = window(NSMakeRect(0, 0, 50, 50));
    const Obj wc =
        send<Obj>(send<Obj>(cls("NSWindowController"), "alloc"_sel), "initWithWindow:"_sel, w.get());
    const Obj vc = make("NSViewController");
    const Obj v = send<Obj>(make("NSView"), "initWithFrame:"_sel, NSMakeRect(0, 0, 10, 10));
    const Obj label = send<Obj>(cls("NSTextField"), "labelWithString:"_sel, hk::str("header").get());
    // This puts the controller into the chain between its view and that view's superview.
    send(vc, "setView:"_sel, v.get());
    send(v, "addSubview:"_sel, label.get());
    const Obj content = send<Obj>(w, "contentView"_sel);
    send(content, "addSubview:"_sel, v.get());
    std::vector<Id> chain;
    // The bound of 10 ends the walk if the chain should loop; the expected chain has 7 members.
    for (Obj r = label; r && chain.size() < 10; r = send<Obj>(r, "nextResponder"_sel))
        chain.push_back(r.get());
    const Obj frameView = send<Obj>(content, "superview"_sel);
    // Compared by identity. The view passes on to its controller before the content view, and the
    // window to its window controller last.
    EXPECT_EQ(chain, (std::vector<Id>{label.get(), v.get(), vc.get(), content.get(), frameView.get(), w.get(),
                                      wc.get()}));
    EXPECT_EQ(send<Obj>(w, "windowController"_sel).get(), wc.get());
}

namespace {

// Read each time untidyDraw runs, so one view can draw quietly, then raise, then draw quietly
// again.
bool g_throw = false;
// Draws nothing visible, leaves a save and an empty clip behind, and may raise.
void untidyDraw(Id, Sel, Rect)
{
    const Obj cg = hk::currentCGContext();
    CGContextSaveGState(cg);
    // Were this clip still in force for the next view, nothing of it would appear.
    CGContextClipToRect(cg, NSMakeRect(0, 0, 0, 0));
    if (g_throw)
        rt::raise("NSInternalInconsistencyException", "host drawing failed");
}

} // namespace

TEST(Views, untidyOrFailingDrawingLeavesTheOthersAlone)
{
    // Static, so the class is registered once even if the test body runs again in the same
    // process.
    static Class *untidy =
        ClassBuilder("UntidyView", cls("NSView")).method(def<&untidyDraw>("drawRect:")).registerClass();
    const Obj w = window(NSMakeRect(0, 0, 40, 20), 0);
    const Obj content = send<Obj>(w, "contentView"_sel);
    send(content, "addSubview:"_sel,
         send<Obj>(send<Obj>(untidy, "alloc"_sel), "initWithFrame:"_sel, NSMakeRect(0, 0, 20, 20)).get());
    // Added after the untidy view and so drawn after it, which is what exposes a leftover clip or
    // state.
    send(content, "addSubview:"_sel, view("BlueView", false, NSMakeRect(20, 0, 20, 20), srgb(0, 0, 1)).get());
    send(w, "display"_sel);
    // Ten points in from blue's left edge and above its marker, where only the fill shows.
    EXPECT_EQ(at(hk::windowImage(w), 30, 15), kBlue);
    g_throw = true;
    EXPECT_THROW(send(w, "display"_sel), rt::Exception);
    // Reset before the last display, which has to succeed.
    g_throw = false;
    // The exception left display without leaving its context current.
    EXPECT_FALSE(send<Obj>(cls("NSGraphicsContext"), "currentContext"_sel));
    // The earlier display had already painted blue; this one shows that drawing also works after a
    // failure.
    send(w, "display"_sel);
    EXPECT_EQ(at(hk::windowImage(w), 30, 15), kBlue);
}

TEST(Views, cachingBitmapComesBackClearedOnlyWhenNoOneHoldsIt)
{
    g_log = {};
    const Obj green = view("GreenFlippedView", true, NSMakeRect(0, 0, 20, 10), srgb(0, 1, 0));
    const Rect all = NSMakeRect(0, 0, 20, 10);
    // Returning the bitmap keeps it held by the caller, and that hold is what the reuse rule turns
    // on.
    const auto render = [&] {
        const Obj rep = send<Obj>(green, "bitmapImageRepForCachingDisplayInRect:"_sel, all);
        send(green, "cacheDisplayInRect:toBitmapImageRep:"_sel, all, rep.get());
        return rep;
    };
    const auto color = [](const Obj &rep, int x, int y) {
        return hk::srgbOf(send<Obj>(rep, "colorAtX:y:"_sel, x, y));
    };
    Obj first = render();
    const Obj second = send<Obj>(green, "bitmapImageRepForCachingDisplayInRect:"_sel, all);
    EXPECT_NE(first.get(), second.get()) << "a bitmap someone holds is never handed out again";
    EXPECT_EQ(color(first, 15, 5), Color::srgb(0, 1, 0));
    EXPECT_EQ(color(second, 15, 5), Color::srgb(0, 0, 0, 0)) << "a new bitmap is clear";

    // Taken while `second` is still clear; the drawing that follows must not reach it.
    const Obj image = send<Obj>(second, "CGImage"_sel);
    send(green, "cacheDisplayInRect:toBitmapImageRep:"_sel, all, second.get());
    EXPECT_EQ(hk::imageOf(image).pixelColor(15, 5).alpha(), 0) << "an image taken before stays as it was";
    EXPECT_EQ(hk::imageOf(send<Obj>(second, "CGImage"_sel)).pixelColor(15, 5), QColor(0, 255, 0));

    // Reused once no one else holds it: cleared, at the size asked, drawn as a new one.
    first.reset();
    // `second` is still held, so of the two bitmaps above only the released one could come back
    // here.
    const Obj again = send<Obj>(green, "bitmapImageRepForCachingDisplayInRect:"_sel, all);
    ASSERT_TRUE(again);
    // Stale contents would show at these points: (0, 0) lies in the black marker and the other two
    // in the green fill.
    for (const auto &[x, y] : {std::pair{0, 0}, {15, 5}, {19, 9}})
        EXPECT_EQ(color(again, x, y), Color::srgb(0, 0, 0, 0));
    // A different size from the bitmaps before it, so a reused one must not keep its old
    // dimensions.
    const Obj smaller =
        send<Obj>(green, "bitmapImageRepForCachingDisplayInRect:"_sel, NSMakeRect(0, 0, 5, 5));
    EXPECT_EQ(send<std::int64_t>(smaller, "pixelsWide"_sel), 5);
    EXPECT_EQ(send<std::int64_t>(smaller, "pixelsHigh"_sel), 5);
}
