#pragma once

// The graphics layer in-host code draws with: CGColor, CGContext, CGPath and CGImage objects
// and the functions that work on them, named as in-host code knows them. Every object here is an
// ordinary runtime object (retained by Ref and by message values), so contexts and colours can be
// passed through message sends such as drawRect:inContext:.
//
// Coordinates are user space: origin at the bottom left, y up, unless the context's transform
// says otherwise. Paths are transformed by the current transform when they are added, as usual.

#include "colors.h"
#include "geometry.h"
#include "hostkitexport.h"

#include <QImage>
#include <vector>

using CGColorRef = rt::Id;
using CGContextRef = rt::Id;
using CGPathRef = rt::Id;
using CGMutablePathRef = rt::Id;
using CGImageRef = rt::Id;

struct CGAffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

enum CGPathDrawingMode { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };
enum CGInterpolationQuality {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationMedium = 4,
    kCGInterpolationHigh = 3
};
// The blend modes drawing here knows; the numbers are the platform's.
enum CGBlendMode {
    kCGBlendModeNormal = 0,
    kCGBlendModeMultiply = 1,
    kCGBlendModeClear = 16,
    kCGBlendModeCopy = 17,
    kCGBlendModeSourceIn = 18,
    kCGBlendModeSourceAtop = 20,
    kCGBlendModeDestinationIn = 22,
    kCGBlendModeDestinationOut = 23
};

// Colours
HK_EXPORT rt::Ref<rt::Object> CGColorCreateSRGB(double r, double g, double b, double a);
HK_EXPORT rt::Ref<rt::Object> CGColorCreateGenericRGB(double r, double g, double b, double a);
HK_EXPORT rt::Ref<rt::Object> CGColorCreateGenericGray(double white, double a);
HK_EXPORT rt::Ref<rt::Object> CGColorCreateCopyWithAlpha(CGColorRef color, double alpha);
HK_EXPORT std::int64_t CGColorGetNumberOfComponents(CGColorRef color); // 2 grey, 4 RGB (alpha included)
HK_EXPORT std::vector<double> CGColorGetComponents(CGColorRef color);
HK_EXPORT double CGColorGetAlpha(CGColorRef color);
HK_EXPORT bool CGColorEqualToColor(CGColorRef a, CGColorRef b);

// Images: immutable pixels (premultiplied ARGB) with the space they are in.
HK_EXPORT std::size_t CGImageGetWidth(CGImageRef image);
HK_EXPORT std::size_t CGImageGetHeight(CGImageRef image);

// Paths
HK_EXPORT rt::Ref<rt::Object> CGPathCreateMutable();
HK_EXPORT rt::Ref<rt::Object> CGPathCreateMutableCopy(CGPathRef path);
HK_EXPORT rt::Ref<rt::Object> CGPathCreateWithRect(CGRect rect, const CGAffineTransform *transform);
HK_EXPORT rt::Ref<rt::Object> CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform *transform);
HK_EXPORT rt::Ref<rt::Object> CGPathCreateWithRoundedRect(CGRect rect, double cornerWidth,
                                                          double cornerHeight,
                                                          const CGAffineTransform *transform);
HK_EXPORT void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform *m, double x, double y);
HK_EXPORT void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform *m, double x, double y);
HK_EXPORT void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform *m, double cp1x,
                                     double cp1y, double cp2x, double cp2y, double x, double y);
HK_EXPORT void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform *m, CGRect rect);
HK_EXPORT void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform *m, CGRect rect);
HK_EXPORT void CGPathAddRoundedRect(CGMutablePathRef path, const CGAffineTransform *m, CGRect rect,
                                    double cornerWidth, double cornerHeight);
// Angles in radians, counter-clockwise from the x axis in user space; clockwise reverses the sweep.
HK_EXPORT void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform *m, double x, double y,
                            double radius, double startAngle, double endAngle, bool clockwise);
HK_EXPORT void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform *m, CGPathRef other);
HK_EXPORT void CGPathCloseSubpath(CGMutablePathRef path);
HK_EXPORT bool CGPathIsEmpty(CGPathRef path);
HK_EXPORT CGRect CGPathGetBoundingBox(CGPathRef path);
HK_EXPORT bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform *m, CGPoint point, bool eoFill);

// Contexts
// A context drawing into new, transparent pixels (premultiplied RGBA, device RGB), one pixel per point.
HK_EXPORT rt::Ref<rt::Object> CGBitmapContextCreate(std::size_t width, std::size_t height);
HK_EXPORT rt::Ref<rt::Object> CGBitmapContextCreateImage(CGContextRef context);
HK_EXPORT void CGContextSaveGState(CGContextRef c);
HK_EXPORT void CGContextRestoreGState(CGContextRef c);
HK_EXPORT void CGContextTranslateCTM(CGContextRef c, double tx, double ty);
HK_EXPORT void CGContextScaleCTM(CGContextRef c, double sx, double sy);
HK_EXPORT void CGContextRotateCTM(CGContextRef c, double radians);
HK_EXPORT void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform);
HK_EXPORT CGAffineTransform CGContextGetCTM(CGContextRef c);
HK_EXPORT void CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color);
HK_EXPORT void CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color);
HK_EXPORT void CGContextSetRGBFillColor(CGContextRef c, double r, double g, double b, double a);
HK_EXPORT void CGContextSetRGBStrokeColor(CGContextRef c, double r, double g, double b, double a);
HK_EXPORT void CGContextSetGrayFillColor(CGContextRef c, double white, double a);
HK_EXPORT void CGContextSetGrayStrokeColor(CGContextRef c, double white, double a);
HK_EXPORT void CGContextSetAlpha(CGContextRef c, double alpha);
HK_EXPORT void CGContextSetLineWidth(CGContextRef c, double width);
HK_EXPORT void CGContextSetShouldAntialias(CGContextRef c, bool on);
HK_EXPORT void CGContextSetAllowsAntialiasing(CGContextRef c, bool on);
HK_EXPORT void CGContextSetShouldSmoothFonts(CGContextRef c, bool on);
HK_EXPORT void CGContextSetAllowsFontSmoothing(CGContextRef c, bool on);
HK_EXPORT void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
HK_EXPORT void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);
HK_EXPORT void CGContextBeginPath(CGContextRef c);
HK_EXPORT void CGContextMoveToPoint(CGContextRef c, double x, double y);
HK_EXPORT void CGContextAddLineToPoint(CGContextRef c, double x, double y);
HK_EXPORT void CGContextAddCurveToPoint(CGContextRef c, double cp1x, double cp1y, double cp2x, double cp2y,
                                        double x, double y);
HK_EXPORT void CGContextAddRect(CGContextRef c, CGRect rect);
HK_EXPORT void CGContextAddEllipseInRect(CGContextRef c, CGRect rect);
HK_EXPORT void CGContextAddArc(CGContextRef c, double x, double y, double radius, double startAngle,
                               double endAngle, int clockwise);
HK_EXPORT void CGContextAddPath(CGContextRef c, CGPathRef path);
HK_EXPORT void CGContextClosePath(CGContextRef c);
HK_EXPORT bool CGContextIsPathEmpty(CGContextRef c);
HK_EXPORT void CGContextFillPath(CGContextRef c);
HK_EXPORT void CGContextEOFillPath(CGContextRef c);
HK_EXPORT void CGContextStrokePath(CGContextRef c);
HK_EXPORT void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode);
HK_EXPORT void CGContextFillRect(CGContextRef c, CGRect rect);
HK_EXPORT void CGContextStrokeRect(CGContextRef c, CGRect rect);
HK_EXPORT void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, double width);
HK_EXPORT void CGContextClearRect(CGContextRef c, CGRect rect);
HK_EXPORT void CGContextFillEllipseInRect(CGContextRef c, CGRect rect);
HK_EXPORT void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect);
HK_EXPORT void CGContextStrokeLineSegments(CGContextRef c, const CGPoint *points, std::size_t count);
HK_EXPORT void CGContextClip(CGContextRef c);
HK_EXPORT void CGContextEOClip(CGContextRef c);
HK_EXPORT void CGContextClipToRect(CGContextRef c, CGRect rect);
HK_EXPORT CGRect CGContextGetClipBoundingBox(CGContextRef c);
// Draws the whole image into rect, its top row at the rectangle's maximum y in user space.
HK_EXPORT void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);

namespace hk {
// An image object from pixels (calibrated: the pixels are generic RGB rather than device RGB).
HK_EXPORT rt::Ref<rt::Object> makeCGImage(const QImage &image, bool calibrated = false);
// The pixels of a CGImage (premultiplied ARGB32); null image for anything else.
HK_EXPORT QImage imageOf(CGImageRef image);
HK_EXPORT bool isCalibratedImage(CGImageRef image);
// The pixels a bitmap context draws into (a copy).
HK_EXPORT QImage contextImage(CGContextRef context);
} // namespace hk
