#pragma once

// Image sources and destinations: the frames of an image file (several for TIFF) as CGImages
// with their properties, and files written from CGImages.

#include "coregraphics.h"

using CGImageSourceRef = rt::Id;
using CGImageDestinationRef = rt::Id;

// Property keys of the frames' dictionaries.
inline constexpr const char *kCGImagePropertyPixelWidth = "PixelWidth";
inline constexpr const char *kCGImagePropertyPixelHeight = "PixelHeight";
inline constexpr const char *kCGImagePropertyDPIWidth = "DPIWidth";
inline constexpr const char *kCGImagePropertyDPIHeight = "DPIHeight";
inline constexpr const char *kCGImagePropertyHasAlpha = "HasAlpha";
inline constexpr const char *kCGImagePropertyDepth = "Depth";
inline constexpr const char *kCGImagePropertyColorModel = "ColorModel";
inline constexpr const char *kCGImagePropertyProfileName = "ProfileName";

// Null when the data holds no image.
HK_EXPORT rt::Ref<rt::Object> CGImageSourceCreateWithData(rt::Id data, rt::Id options);
HK_EXPORT std::size_t CGImageSourceGetCount(CGImageSourceRef source);
// The type identifier: "public.tiff", "public.png", ...
HK_EXPORT rt::Ref<rt::Object> CGImageSourceGetType(CGImageSourceRef source);
HK_EXPORT rt::Ref<rt::Object> CGImageSourceCreateImageAtIndex(CGImageSourceRef source, std::size_t index,
                                                              rt::Id options);
HK_EXPORT rt::Ref<rt::Object> CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, std::size_t index,
                                                                 rt::Id options);

// A destination writing count images of the type ("public.tiff" for any count, "public.png" for
// one) into a mutable data object when finalised. Null for other types.
HK_EXPORT rt::Ref<rt::Object> CGImageDestinationCreateWithData(rt::Id mutableData, rt::Id type,
                                                               std::size_t count, rt::Id options);
// properties: DPIWidth and DPIHeight are kept; the rest is the image's own.
HK_EXPORT void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image,
                                          rt::Id properties);
// False when fewer or more images were added than announced, or encoding failed.
HK_EXPORT bool CGImageDestinationFinalize(CGImageDestinationRef destination);
