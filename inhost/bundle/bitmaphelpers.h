#pragma once

#include "hostkit/objects.h"

#include <QString>
#include <cstdint>

// The bundle's small drawing helpers: mixer image names by part, track
// type and selection, a mixer node's track type, a layer by name, a centred title, a colour's
// CGColor, and reading one pixel.
namespace bundle {

// Track type codes of a mixer strip; -1 when the node is in no strip.
enum TrackType : int {
    Audio = 0,
    Instrument = 1,
    Aux = 2,
    Bus = 3,
    StereoOut = 7,
    Master = 8,
    Folder = 100,
    NoStrip = -1
};

QString getmixerPannerStereo(bool selected, int trackType, bool useSharedType);
QString getmixerPannerPointer(bool selected, int trackType, bool useSharedType);
QString getmixerPannerKnob(bool selected, int trackType, bool useSharedType);
// Empty when the type has no fader image or the shared image is asked for.
QString getFaderImage(bool selected, int trackType, bool useSharedType);

// The first node of the array whose name equals name, else nil.
hk::Obj getNodeWithName(rt::Id nodes, const QString &name);
int getTrackType(rt::Id node);
// The first direct sublayer with this name, else nil.
hk::Obj sublayerWithName(rt::Id layer, const QString &name);
// The title, centred, in the colour and font, as one attributed string.
hk::Obj centredTitle(rt::Id title, rt::Id textColor, rt::Id font);
// The colour's CGColor; nil for no colour.
hk::Obj cgColorOf(rt::Id color);

// Bitmap format flags.
enum BitmapFormat : unsigned { AlphaFirst = 1, AlphaNonpremultiplied = 2, FloatingPointSamples = 4 };

// Red, green, blue, alpha (0-255) of the pixel at (x, y). Reads only the pixel's own bytes, so
// the last pixel of a packed row of 3-byte pixels is read without touching the byte after it.
void colorAt(long x, long y, std::uint8_t rgba[4], const std::uint8_t *pixels, unsigned bitmapFormat,
             long bytesPerRow, long bitsPerPixel, bool hasAlpha);

} // namespace bundle
