#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

// Image files as the recolouring sees them: a file type and one or more images, each with the
// properties that must survive a rewrite. TIFF files go through libtiff (several directories,
// alpha kind, compression, resolution and colour profile per image); PNG through QImage.
//
// Decoded images come in exactly three layouts, which MyNSBitmapImageRep maps to its format
// flags: RGBA8888 (straight alpha), RGBA8888_Premultiplied (associated alpha) and RGB888.
namespace imagefile {

enum class Type { Png, Tiff };

struct Properties
{
    // TIFF directory fields, written back as read (samples are always 8 bits when written).
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 4;
    uint16_t extraSample = 2; // EXTRASAMPLE_UNASSALPHA; only with 4 samples
    uint16_t compression = 1; // COMPRESSION_NONE
    uint16_t predictor = 1;
    uint16_t resolutionUnit = 2;
    float xResolution = 0; // 0: none recorded
    float yResolution = 0;
    // The embedded ICC profile of either type; empty when none.
    QByteArray iccProfile;
    // PNG physical size.
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

struct Frame
{
    QImage image;
    Properties properties;
};

struct File
{
    Type type = Type::Png;
    std::vector<Frame> frames;
};

// None for bytes that are neither a readable PNG nor a readable TIFF.
std::optional<File> decode(const QByteArray &bytes);
// None when any image cannot be encoded.
std::optional<QByteArray> encode(const File &file);

// Image workers allocate and free buffers of a few hundred kilobytes per image (codec state, pixel
// copies). The C library would hand each back to the kernel at once, and the page table flushes
// that follows stall every other worker thread, so parallel recolouring ran no faster than one
// thread. Call once at start-up, before worker threads exist: freed memory then stays with the
// process for reuse.
void retainFreedMemory();

// The properties a new image of the given layout takes from a model image's properties.
Properties propertiesFor(const QImage &image, const Properties &model);

} // namespace imagefile
