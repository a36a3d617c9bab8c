/*
 * Builds mixer image names, looks up host objects by name or track type, and decodes single
 * pixels. The panner getters share pannerName and the fader getter joins its own parts, both
 * taking the type's word from typeWord. getTrackType uses getNodeWithName to recognise folder
 * strips. The functions keep no state between calls.
 */
#include "bitmaphelpers.h"

#include "common/bundleimagenames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bundle {

namespace {

using rt::operator""_sel;

// Takes the first table row that matches. Rows marked fadersOnly are passed over unless withMaster
// is set, so a type can have a fader word and no panner word. An unlisted type gives nullptr.
const char *typeWord(int trackType, bool withMaster)
{
    for (const bundleimagenames::TypeWord &t : bundleimagenames::kTypeWords)
        if (t.trackType == trackType && (withMaster || !t.fadersOnly))
            return t.word;
    return nullptr;
}

// Joins prefix, '_' and type word, then the selected suffix. A type without a word, or a shared
// request, drops only the word, so the name is never empty for lack of a type, unlike
// getFaderImage.
QString pannerName(const char *prefix, bool selected, int trackType, bool useSharedType)
{
    QString name = QLatin1String(prefix);
    if (const char *word = typeWord(trackType, false); word && !useSharedType)
        name += u'_' + QLatin1String(word);
    if (selected)
        name += QLatin1String(bundleimagenames::kSelectedSuffix);
    return name;
}

} // namespace

QString getmixerPannerStereo(bool selected, int trackType, bool useSharedType)
{
    return pannerName(bundleimagenames::kPannerPrefixes[0], selected, trackType, useSharedType);
}

QString getmixerPannerPointer(bool selected, int trackType, bool useSharedType)
{
    return pannerName(bundleimagenames::kPannerPrefixes[1], selected, trackType, useSharedType);
}

QString getmixerPannerKnob(bool selected, int trackType, bool useSharedType)
{
    return pannerName(bundleimagenames::kPannerPrefixes[2], selected, trackType, useSharedType);
}

QString getFaderImage(bool selected, int trackType, bool useSharedType)
{
    const char *word = typeWord(trackType, true);
    if (useSharedType || !word)
        return {};
    return QLatin1String(bundleimagenames::kFaderPrefix) + u'_' + QLatin1String(word) +
           (selected ? QLatin1String(bundleimagenames::kSelectedSuffix) : QLatin1String(""));
}

hk::Obj getNodeWithName(rt::Id nodes, const QString &name)
{
    if (!nodes)
        return {};
    // Nodes that do not answer name are skipped, so a mixed array can be searched.
    for (const hk::Obj &node : hk::items(nodes))
        if (rt::respondsToSelector(node, "name"_sel) && hk::qstr(rt::send<hk::Obj>(node, "name"_sel)) == name)
            return node;
    return {};
}

int getTrackType(rt::Id node)
{
    hk::Obj strip(node);
    // The climb starts at the node itself, so a strip node passed in is its own answer. A node
    // without a parent ends it with nil.
    while (strip && rt::className(strip) != "MAStripNode")
        strip =
            rt::respondsToSelector(strip, "parent"_sel) ? rt::send<hk::Obj>(strip, "parent"_sel) : hk::Obj();
    if (!strip)
        return NoStrip;
    // A child named disclosure marks a folder, and this is decided before the data source is asked
    // for the strip's type.
    if (getNodeWithName(rt::send<hk::Obj>(strip, "childrenArray"_sel), QStringLiteral("disclosure")))
        return Folder;
    const hk::Obj controller = rt::send<hk::Obj>(strip, "controller"_sel);
    const hk::Obj dataSource = rt::send<hk::Obj>(controller, "dataSource"_sel);
    return int(
        rt::send<qint64>(dataSource, "typeOfStrip:"_sel, rt::send<hk::Obj>(strip, "representedObject"_sel)));
}

hk::Obj sublayerWithName(rt::Id layer, const QString &name)
{
    if (!layer)
        return {};
    for (const hk::Obj &sub : hk::items(rt::send<hk::Obj>(layer, "sublayers"_sel)))
        if (hk::qstr(rt::send<hk::Obj>(sub, "name"_sel)) == name)
            return sub;
    return {};
}

void colorAt(long x, long y, std::uint8_t rgba[4], const std::uint8_t *pixels, unsigned bitmapFormat,
             long bytesPerRow, long bitsPerPixel, bool hasAlpha)
{
    std::uint8_t b[4] = {0, 0, 0, 0};
    // Bits are turned into bytes after multiplying: x = 5 at 24 bits per pixel gives byte 15 of
    // the row.
    const std::uint8_t *p = pixels + y * bytesPerRow + (x * bitsPerPixel) / 8;
    std::memcpy(b, p, std::size_t(std::clamp<long>(bitsPerPixel / 8, 0, 4)));
    if (!hasAlpha) {
        rgba[0] = b[0], rgba[1] = b[1], rgba[2] = b[2], rgba[3] = 255;
    } else if (bitmapFormat & AlphaFirst) {
        rgba[0] = b[1], rgba[1] = b[2], rgba[2] = b[3], rgba[3] = b[0];
    } else {
        rgba[0] = b[0], rgba[1] = b[1], rgba[2] = b[2], rgba[3] = b[3];
    }
    // Premultiplied colours are divided back by alpha: 64 at alpha 128 gives 127.5, rounded to
    // 128. Alpha 0 gives 0 for the three colours, which avoids dividing by zero, and alpha 255
    // leaves them unchanged.
    if (bitmapFormat & AlphaNonpremultiplied)
        return;
    const int alpha = rgba[3];
    for (int i = 0; i < 3; ++i) {
        // A premultiplied channel above its alpha is malformed: it reads as full.
        const double value = alpha == 0 ? 0.0 : std::round(double(rgba[i]) / alpha * 255.0);
        rgba[i] = std::uint8_t(std::clamp(value, 0.0, 255.0));
    }
}

hk::Obj centredTitle(rt::Id title, rt::Id textColor, rt::Id font)
{
    const hk::Obj style = rt::send<hk::Obj>(
        rt::send<hk::Obj>(rt::lookUpClass("NSMutableParagraphStyle"), "alloc"_sel), "init"_sel);
    rt::send(style, "setAlignment:"_sel, std::int64_t(2)); // centred
    const hk::Obj text =
        rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSMutableAttributedString"), "alloc"_sel),
                          "initWithString:"_sel, title);
    // The range is measured on the new string, so the three attributes cover the whole title, and
    // an empty title gives an empty range.
    const rt::Range all{0, rt::send<std::int64_t>(text, "length"_sel)};
    rt::send(text, "addAttribute:value:range:"_sel, hk::str("NSParagraphStyle"), style, all);
    rt::send(text, "addAttribute:value:range:"_sel, hk::str("NSColor"), textColor, all);
    rt::send(text, "addAttribute:value:range:"_sel, hk::str("NSFont"), font, all);
    return text;
}

hk::Obj cgColorOf(rt::Id color)
{
    return color ? rt::send<hk::Obj>(color, "CGColor"_sel) : hk::Obj();
}

} // namespace bundle
