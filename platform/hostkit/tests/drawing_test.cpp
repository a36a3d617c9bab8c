// Drawing: user space with its origin at the bottom left, the graphics state stack, paths and
// arcs, the current context stack and its flipped flag, images drawn flipped or upright, and
// colours converted for calibrated bitmaps.

#include "hostkit/contextdata.h"
#include "hostkit/drawing.h"
#include "hostkit/names.h"
#include "testsupport/hostkitfixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace rt;
using namespace hktest;

namespace {

Obj srgb(double r, double g, double b, double a = 1.0)
{
    return send<Obj>(cls("NSColor"), "colorWithSRGBRed:green:blue:alpha:"_sel, r, g, b, a);
}

// Pixels are 0xAARRGGBB. Clear is a plain 0, meaning no alpha and no colour, which is what an
// untouched bitmap pixel holds.
constexpr unsigned kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kClear = 0u;

Class *gc()
{
    return cls("NSGraphicsContext");
}

} // namespace

// Image rows count from the top, so in a bitmap of height 10 user y 0 is row 9. The 5 x 5 square
// therefore fills rows 5 to 9 and columns 0 to 4; the samples sit just inside and just outside its
// edges.
TEST(Contexts, userSpaceStartsBottomLeft)
{
    const Obj c = CGBitmapContextCreate(10, 10);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, NSMakeRect(0, 0, 5, 5));
    const QImage img = hk::contextImage(c);
    EXPECT_EQ(pixelAt(img, 0, 9), kRed); // bottom row
    EXPECT_EQ(pixelAt(img, 4, 5), kRed);
    EXPECT_EQ(pixelAt(img, 0, 4), kClear);
    EXPECT_EQ(pixelAt(img, 5, 9), kClear);
}

TEST(Contexts, stateStackRestoresColourClipAndTransform)
{
    const Obj c = CGBitmapContextCreate(10, 10);
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    // Saved while the fill is blue and there is neither clip nor translation; all three have to
    // return together.
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextClipToRect(c, NSMakeRect(0, 0, 2, 2));
    // The clip is set before the move and stays where it was. The fill from -5 to 5 then lands on
    // 0 to 10, the whole bitmap, and only the clip holds it back.
    CGContextTranslateCTM(c, 5, 5);
    CGContextFillRect(c, NSMakeRect(-5, -5, 10, 10)); // clipped to the bottom-left 2 x 2
    CGContextRestoreGState(c);
    CGContextFillRect(c, NSMakeRect(8, 8, 2, 2)); // blue again, unclipped, untranslated
    const QImage img = hk::contextImage(c);
    EXPECT_EQ(pixelAt(img, 1, 8), kRed);
    EXPECT_EQ(pixelAt(img, 2, 8), kClear);
    // The last fill covers user y 8 to 10, which is rows 0 and 1. It shows up only if the clip is
    // gone, and lands there only if the translation is.
    EXPECT_EQ(pixelAt(img, 9, 0), kBlue);
    EXPECT_EQ(CGContextGetClipBoundingBox(c), NSMakeRect(0, 0, 10, 10));
}

TEST(Contexts, arcLeavesItsGapAtTheBottom)
{
    // A ring from -65 to 245 degrees counter-clockwise: 310 degrees, the gap centred straight down.
    const Obj c = CGBitmapContextCreate(40, 40);
    // Without antialiasing a pixel is either fully red or clear, so single pixels can be compared
    // exactly.
    CGContextSetShouldAntialias(c, false);
    CGContextSetRGBStrokeColor(c, 1, 0, 0, 1);
    CGContextSetLineWidth(c, 3.5);
    // The last argument 0 means counter-clockwise. The open part runs from 245 to 295 degrees,
    // with its middle at 270, straight down.
    CGContextAddArc(c, 20, 20, 15, -1.1344640137963142, 4.276056667386107, 0);
    CGContextStrokePath(c);
    // Stroking uses up the path, so a second stroke would draw nothing.
    EXPECT_TRUE(CGContextIsPathEmpty(c));
    const QImage img = hk::contextImage(c);
    // Samples are written as 40 - 1 - y for user y. The ring's top is at y 20 + 15 = 35, which is
    // row 4. A line of 3.5 covers radii 13.25 to 16.75, so the pixel lies well inside it.
    EXPECT_EQ(pixelAt(img, 20, 40 - 1 - 35), kRed);   // top of the ring
    EXPECT_EQ(pixelAt(img, 5, 40 - 1 - 20), kRed);    // left
    EXPECT_EQ(pixelAt(img, 20, 40 - 1 - 5), kClear);  // bottom: the gap
    EXPECT_EQ(pixelAt(img, 20, 40 - 1 - 20), kClear); // the centre
}

TEST(Contexts, currentContextStackAndFlippedFlag)
{
    // Relies on the tests that set a current context clearing it again before they end.
    EXPECT_FALSE(send<Obj>(gc(), "currentContext"_sel));
    const Obj first = hk::graphicsContextFor(CGBitmapContextCreate(4, 4), false);
    const Obj second =
        send<Obj>(gc(), "graphicsContextWithCGContext:flipped:"_sel, CGBitmapContextCreate(4, 4).get(), true);
    EXPECT_TRUE(send<bool>(second, "isFlipped"_sel));
    send(gc(), "setCurrentContext:"_sel, first.get());
    // Saves which context is current along with its state. That is why the restore below brings
    // back the first context although the second was made current in between.
    send(gc(), "saveGraphicsState"_sel);
    send(gc(), "setCurrentContext:"_sel, second.get());
    send(srgb(1, 0, 0), "set"_sel);
    EXPECT_EQ(send<Obj>(gc(), "currentContext"_sel).get(), second.get());
    send(gc(), "restoreGraphicsState"_sel);
    EXPECT_EQ(send<Obj>(gc(), "currentContext"_sel).get(), first.get());
    send(gc(), "restoreGraphicsState"_sel); // one more than saved: nothing happens
    EXPECT_EQ(send<Obj>(gc(), "currentContext"_sel).get(), first.get());
    // Cleared so that the next test starts with no current context.
    send(gc(), "setCurrentContext:"_sel, nullptr);
}

TEST(Contexts, rectFillUsesTheCurrentColourAndOperation)
{
    const Obj ctx = hk::graphicsContextFor(CGBitmapContextCreate(4, 4), false);
    send(gc(), "setCurrentContext:"_sel, ctx.get());
    send(srgb(0, 0, 1), "set"_sel);
    NSRectFill(NSMakeRect(0, 0, 4, 4));
    // Replaces the fill colour only, at half opacity, so the two fills below differ in their
    // operation and not in their colour.
    send(srgb(1, 0, 0, 0.5), "setFill"_sel);
    NSRectFill(NSMakeRect(0, 0, 2, 4));                  // source over: blended
    NSRectFillUsingOperation(NSMakeRect(2, 0, 2, 4), 1); // copy: replaced
    const QImage img = hk::contextImage(send<Obj>(ctx, "CGContext"_sel));
    const QColor blended = QColor::fromRgba(pixelAt(img, 0, 0));
    // Red at 0.5 over opaque blue gives about 128 red and leaves 127 blue, with full alpha. The
    // allowance of 1 is for rounding to whole steps.
    EXPECT_NEAR(blended.red(), 128, 1);
    EXPECT_NEAR(blended.blue(), 127, 1);
    EXPECT_EQ(blended.alpha(), 255);
    // Copying takes the colour's alpha as well: the opaque blue below is gone and the pixel is
    // left at 0.5 * 255, rounded to 128.
    EXPECT_EQ(QColor::fromRgba(pixelAt(img, 3, 0)).alpha(), 128);
    send(gc(), "setCurrentContext:"_sel, nullptr);
}

TEST(Contexts, bezierLineOnAHalfPixelCoversOneColumn)
{
    const Obj ctx = hk::graphicsContextFor(CGBitmapContextCreate(6, 6), false);
    send(gc(), "setCurrentContext:"_sel, ctx.get());
    send(srgb(1, 0, 0), "setStroke"_sel);
    Obj path = send<Obj>(cls("NSBezierPath"), "bezierPath"_sel);
    send(path, "setLineWidth:"_sel, 1.0);
    send(path, "moveToPoint:"_sel, Point{2.5, 1});
    send(path, "lineToPoint:"_sel, Point{2.5, 6});
    send(path, "stroke"_sel);
    const QImage img = hk::contextImage(send<Obj>(ctx, "CGContext"_sel));
    EXPECT_EQ(pixelAt(img, 2, 2), kRed);
    EXPECT_EQ(pixelAt(img, 1, 2), kClear);
    EXPECT_EQ(pixelAt(img, 3, 2), kClear);
    EXPECT_EQ(pixelAt(img, 2, 5), kClear); // y 0..1 left out
    send(gc(), "setCurrentContext:"_sel, nullptr);
}

// Only the last row comes out blue on top: drawInRect: turns the image to suit a flipped context,
// while drawAtPoint follows the flipped axis and lands upside down.
TEST(Contexts, imagesDrawUprightUnlessTheyIgnoreAFlippedContext)
{
    // A 1 x 2 image: red on top, blue below.
    QImage source(1, 2, QImage::Format_ARGB32);
    source.setPixel(0, 0, kRed);
    source.setPixel(0, 1, kBlue);
    const Obj image = send<Obj>(send<Obj>(cls("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                                hk::makeCGImage(source).get(), Size{1, 2});
    struct Case
    {
        bool flipped;
        const char *how;
        unsigned top;
    };
    for (const Case c : {Case{false, "drawInRect:", kRed}, Case{true, "drawInRect:", kRed},
                         Case{false, "drawAtPoint", kRed}, Case{true, "drawAtPoint", kBlue}}) {
        const Obj cg = CGBitmapContextCreate(1, 2);
        if (c.flipped) { // a flipped view's user space: y down
            // Together the two calls map y to 2 - y, so user y 0 is the top edge of the bitmap of
            // height 2.
            CGContextTranslateCTM(cg, 0, 2);
            CGContextScaleCTM(cg, 1, -1);
        }
        // The flag only tells drawing code that y runs down; it does not turn anything here. It
        // has to agree with the transform set above by hand.
        send(gc(), "setCurrentContext:"_sel, hk::graphicsContextFor(cg, c.flipped).get());
        if (std::string(c.how) == "drawInRect:")
            send(image, "drawInRect:"_sel, NSMakeRect(0, 0, 1, 2));
        else
            send(image, "drawAtPoint:fromRect:operation:fraction:"_sel, Point{0, 0}, NSZeroRect, 2, 1.0);
        // Top row of the finished bitmap. With only two rows, this one pixel settles which way up
        // the image is.
        EXPECT_EQ(pixelAt(hk::contextImage(cg), 0, 0), c.top) << c.how << " flipped " << c.flipped;
        send(gc(), "setCurrentContext:"_sel, nullptr);
    }
}

TEST(Contexts, lockFocusDrawsIntoTheImage)
{
    const Obj image = send<Obj>(send<Obj>(cls("NSImage"), "alloc"_sel), "initWithSize:"_sel, Size{3, 3});
    // May well be nil. What counts is that unlockFocus puts back whatever was current before
    // lockFocus.
    const Obj before = send<Obj>(gc(), "currentContext"_sel);
    send(image, "lockFocus"_sel);
    send(srgb(1, 0, 0), "set"_sel);
    NSRectFill(NSMakeRect(0, 0, 3, 1));
    send(image, "unlockFocus"_sel);
    EXPECT_EQ(send<Obj>(gc(), "currentContext"_sel).get(), before.get());
    const auto reps = hk::items(send<Obj>(image, "representations"_sel));
    // Drawing must leave exactly one representation, the one whose pixels are read below.
    ASSERT_EQ(reps.size(), 1u);
    // The fill covered user y 0 to 1. Rows of a bitmap representation count from the top, so in an
    // image 3 high that is row 2, and row 0 must still be clear.
    const Obj bottom = send<Obj>(reps[0], "colorAtX:y:"_sel, 1, 2); // row 2 is the bottom row
    EXPECT_DOUBLE_EQ(send<double>(bottom, "redComponent"_sel), 1.0);
    EXPECT_DOUBLE_EQ(send<double>(send<Obj>(reps[0], "colorAtX:y:"_sel, 1, 0), "alphaComponent"_sel), 0.0);
}

TEST(Contexts, drawingIntoACalibratedBitmapConvertsColours)
{
    Obj allocated = send<Obj>(cls("NSBitmapImageRep"), "alloc"_sel);
    // A null plane pointer asks the representation to allocate its own pixel memory.
    unsigned char **planes = nullptr;
    // In the order of the selector's parts: planes, 32 x 4 pixels, 8 bits for each of 4 samples,
    // with alpha, not planar, the space. The two zeros at the end leave row length and pixel size
    // for the representation to work out.
    const Value args[] = {Value(planes), 32, 4, 8, 4, true, false, hk::str(NSCalibratedRGBColorSpace), 0, 0};
    const Obj rep =
        sendArgs<Obj>(allocated,
                      sel("initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:"
                          "samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:"),
                      Args(args));
    ASSERT_TRUE(rep);
    // Paired with the restore below, so the bitmap's context does not stay current after the fill.
    send(gc(), "saveGraphicsState"_sel);
    send(gc(), "setCurrentContext:"_sel,
         send<Obj>(gc(), "graphicsContextWithBitmapImageRep:"_sel, rep.get()).get());
    send(srgb(0.8, 0.3, 0.1), "set"_sel);
    NSRectFill(NSMakeRect(0, 0, 32, 4));
    send(gc(), "restoreGraphicsState"_sel);
    const Obj read = send<Obj>(rep, "colorAtX:y:"_sel, 5, 1);
    const Color calibrated = Color::srgb(0.8, 0.3, 0.1).toCalibrated();
    // The bitmap holds 8 bits a channel, so a stored value can be off by up to one step of 1/255.
    // The check on green further down allows two steps, because that value is also converted back
    // to sRGB.
    EXPECT_NEAR(send<double>(read, "redComponent"_sel), calibrated.r, 1.0 / 255);
    EXPECT_NEAR(send<double>(read, "blueComponent"_sel), calibrated.b, 1.0 / 255);
    // Shown on the screen again, it is the colour that was drawn.
    EXPECT_NEAR(hk::srgbOf(read).g, 0.3, 2.0 / 255);
}

namespace {

// The host's own addition to images: a copy tinted with a colour where the image has paint.
Obj imageWithColor(Id self, Sel, Id color)
{
    // Works on a copy, so the receiver keeps its own pixels. Without a colour, that copy is
    // returned as it is.
    const Obj copy = send<Obj>(self, "copy"_sel);
    if (!color)
        return copy;
    const Size size = send<Size>(copy, "size"_sel);
    // Until the matching unlockFocus, drawing goes into the copy; a return between the two would
    // leave the copy's context current.
    send(copy, "lockFocus"_sel);
    send(color, "set"_sel);
    // Source atop paints in proportion to the alpha already there and leaves that alpha as it is.
    // An opaque black pixel turns fully into the colour, while a clear one stays clear, although
    // the fill covers the whole image.
    NSRectFillUsingOperation(NSMakeRect(0, 0, size.width, size.height), 5); // source atop
    send(copy, "unlockFocus"_sel);
    return copy;
}

} // namespace

TEST(Contexts, hostAddsImageWithColorToTheImageClass)
{
    const rt::MethodDefinition methods[] = {def<&imageWithColor>("imageWithColor:")};
    // Extends NSImage itself, so images answer the message without being of a special class.
    addCategory({"NSImage", "HostImages", methods});
    QImage mark(4, 4, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before the single mark is set.
    mark.fill(Qt::transparent);
    mark.setPixel(1, 1, 0xFF000000u);
    const Obj image = send<Obj>(send<Obj>(cls("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                                hk::makeCGImage(mark).get(), Size{4, 4});
    const Obj tinted = send<Obj>(image, "imageWithColor:"_sel, srgb(1, 0, 0).get());
    const Obj rep = hk::items(send<Obj>(tinted, "representations"_sel)).front();
    EXPECT_EQ(hk::srgbOf(send<Obj>(rep, "colorAtX:y:"_sel, 1, 1)), Color::srgb(1, 0, 0));
    EXPECT_EQ(send<double>(send<Obj>(rep, "colorAtX:y:"_sel, 2, 2), "alphaComponent"_sel), 0.0);
    // The original is untouched.
    const Obj original = hk::items(send<Obj>(image, "representations"_sel)).front();
    // Still black at the mark: the copy must not share its pixels with the image it came from.
    EXPECT_EQ(hk::srgbOf(send<Obj>(original, "colorAtX:y:"_sel, 1, 1)), Color::srgb(0, 0, 0));
}

TEST(Contexts, tallRectFills_giveQtsOwnPixels)
{
    // Tall fills are made in bands of rows; every pixel has to come out as one fill by Qt gives it,
    // whatever the transform, colour, operation, opacity and clip.
    const struct
    {
        const char *name;
        QTransform transform;
        QRectF rect;
    } cases[] = {
        {"identity", QTransform(), QRectF(3, 2, 40, 190)},
        {"scaled twice", QTransform::fromScale(2, 2), QRectF(1.5, 1, 20, 97)},
        {"flipped", QTransform(1, 0, 0, -1, 0, 200), QRectF(4, 10, 30, 170)},
        {"flipped and scaled twice", QTransform(2, 0, 0, -2, 0, 200), QRectF(2, 5, 15, 80)},
        {"off the pixel grid", QTransform(), QRectF(3.25, 2.5, 40, 150.5)},
        {"rotated", QTransform().rotate(10), QRectF(20, 5, 30, 150)},
    };
    // Opaque, half transparent and fully clear. The clear one still matters, since Source and
    // Clear change the backdrop even with no paint in the colour.
    const QColor colours[] = {QColor(20, 120, 220), QColor(200, 40, 40, 128), QColor(Qt::transparent)};
    const QPainter::CompositionMode modes[] = {
        QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Source,
        QPainter::CompositionMode_Clear, QPainter::CompositionMode_Multiply};
    QImage backdrop(64, 200, QImage::Format_ARGB32_Premultiplied);
    // Makes neighbouring pixels differ in colour and in alpha, which runs from 64 to 255. A band
    // that was shifted, skipped or painted twice then changes the result and is not lost on an
    // even ground.
    for (int y = 0; y < backdrop.height(); ++y)
        for (int x = 0; x < backdrop.width(); ++x)
            backdrop.setPixelColor(x, y, QColor(x * 4, y, (x * y) % 256, 64 + (x + y) % 192));
    QPainterPath clip;
    // The curved edge gives partly covered pixels in many rows, so clip coverage is compared
    // across the borders between bands too.
    clip.addEllipse(QRectF(2, 4, 58, 190));
    // Six shapes, three colours, four modes and two opacities make 144 comparisons. For the
    // flipped shape, y becomes 200 - y, so 10 to 180 lands on rows 20 to 190.
    for (const auto &c : cases) {
        for (const QColor &colour : colours) {
            for (const QPainter::CompositionMode mode : modes) {
                for (const double opacity : {1.0, 0.75}) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << " " << colour.name(QColor::HexArgb).toStdString() << " mode "
                                 << int(mode) << " opacity " << opacity);
                    // Both start from the same pixels; painting one leaves the other and the
                    // backdrop alone, because QImage separates shared data on writing.
                    QImage inRows = backdrop, whole = backdrop;
                    const auto paint = [&](QImage &image, bool rows) {
                        QPainter painter(&image);
                        painter.setRenderHint(QPainter::Antialiasing);
                        // Set before the world transform, so the ellipse stays in image pixels and
                        // is the same for every case.
                        painter.setClipPath(clip);
                        painter.setOpacity(opacity);
                        painter.setCompositionMode(mode);
                        painter.setWorldTransform(c.transform);
                        if (rows)
                            hk::fillRectInRows(painter, c.rect, colour);
                        else
                            painter.fillRect(c.rect, colour);
                    };
                    paint(inRows, true);
                    paint(whole, false);
                    // Compares every pixel exactly. Being an ASSERT, it ends the test at the first
                    // combination that differs, and the trace names that one.
                    ASSERT_EQ(inRows, whole);
                }
            }
        }
    }
}

TEST(Contexts, clipsGiveTheSamePixelsAsQtsOwnClipToTheirPath)
{
    // Rectangles on whole pixels are clipped to by a faster route than other clips; both have to
    // leave the pixels one clip to the path by Qt leaves.
    constexpr int kSide = 40;
    // Maps user y to 40 - y, the same turn the bitmap context makes. The rectangle with y 1 to 21,
    // for example, covers rows 19 to 39.
    const QTransform deviceFromUser(1, 0, 0, -1, 0, kSide);
    const auto rectPath = [](const QRectF &r) {
        QPainterPath p;
        p.addRect(r);
        return p;
    };
    const struct
    {
        const char *name;
        std::vector<QRectF> rects; // intersected, in user space
        double rotation;
    } cases[] = {
        {"whole pixels", {QRectF(3, 5, 20, 30)}, 0},
        {"two rectangles on whole pixels", {QRectF(3, 5, 20, 30), QRectF(10, 1, 25, 20)}, 0},
        {"half pixels", {QRectF(3.5, 5, 20, 30.5)}, 0},
        {"turned", {QRectF(8, 4, 20, 20)}, 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Obj context = CGBitmapContextCreate(kSide, kSide);
        QTransform userToDevice = deviceFromUser;
        if (c.rotation != 0) {
            // Done before the clips are set, so the rectangles themselves are turned. Core
            // Graphics takes radians where QTransform::rotate takes degrees, hence the factor.
            CGContextRotateCTM(context, c.rotation * M_PI / 180);
            // Qt applies the left factor first: a point is rotated in user space and then flipped
            // into rows. The other order would turn it the opposite way.
            userToDevice = QTransform().rotate(c.rotation) * deviceFromUser;
        }
        // Empty until the first rectangle. An empty path could not serve as the start, as
        // intersecting with it would leave nothing.
        std::optional<QPainterPath> clip;
        for (const QRectF &r : c.rects) {
            CGContextClipToRect(context, NSMakeRect(r.x(), r.y(), r.width(), r.height()));
            const QPainterPath device = userToDevice.map(rectPath(r));
            // Two rectangles narrow each other: x 3 to 23 and x 10 to 35 leave 10 to 23, and rows
            // 5 to 35 and 19 to 39 leave 19 to 35.
            clip = clip ? clip->intersected(device) : device;
        }
        // Partly transparent, so an edge pixel covered to a different degree, or painted twice,
        // gets a different value.
        CGContextSetRGBFillColor(context, 0.2, 0.6, 0.9, 0.7);
        CGContextFillEllipseInRect(context, NSMakeRect(0, 2, 36, 33));

        // Takes the context's own pixel format, so the comparison is between like images and
        // involves no conversion.
        QImage expected(kSide, kSide, hk::contextImage(context).format());
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(*clip);
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(0, 2, 36, 33));
        // The ellipse is mapped to device space first, as the clip was, so the painter needs no
        // transform of its own.
        painter.fillPath(userToDevice.map(ellipse), QColor::fromRgbF(0.2f, 0.6f, 0.9f, 0.7f));
        // Ends painting before the image is compared, so everything drawn has reached its pixels.
        painter.end();
        EXPECT_EQ(hk::contextImage(context), expected);
    }
}
