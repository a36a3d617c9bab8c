// Recolouring the pixels of one image file: every pixel that shows a node's source colour gets
// the node's theme colour, keeping its shading and transparency.
#include "colorizethemehelper.h"
#include "common/hexstring.h"
#include "common/hostversion.h"
#include "common/recolourmarkers.h"
#include "hsv.h"
#include "imagefile.h"
#include "mynsbitmapimagerep.h"
#include "nstreenodeutility.h"
#include "recttosourcecolordata.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QColorSpace>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// A colour's components as the pixel tests see them: times 255, truncated, low 8 bits.
uint32_t byteOf(double component)
{
    // For example 0.5 gives 127 and 1.0 gives 255, while 1.01 gives 257 and wraps to 1. Callers
    // should therefore pass components from 0 to 1.
    return uint32_t(uint8_t(int64_t(component * 255.0)));
}

struct Hsv
{
    float h = 0, s = 0, v = 0;
};

// Reduces the colour to bytes before converting it, so a source colour and a pixel of the same
// byte values go through the same arithmetic and give the same HSV.
Hsv hsvOfColor(const Color &c)
{
    Hsv x;
    RGBtoHSV(float(byteOf(c.r)), float(byteOf(c.g)), float(byteOf(c.b)), &x.h, &x.s, &x.v);
    return x;
}

bool hueMatches(const Hsv &color, const Hsv &pixel, int32_t hueMargin, int32_t brightnessMargin)
{
    // Written as "not within" rather than "greater than", so a hue that is not a number fails the
    // test instead of passing it.
    if (!(std::fabs(color.h * 360.0f - pixel.h * 360.0f) <= float(hueMargin)))
        return false;
    // A margin of -1 turns the brightness test off and leaves the hue alone to decide.
    return brightnessMargin == -1 || std::fabs(color.v - pixel.v) <= float(brightnessMargin);
}

// Takes numbers and text holding a number. Text must be a number as a whole; something like "12px"
// gives the fallback, as does every other type.
double numberOf(const PlistValue &value, double fallback)
{
    if (value.isNumber())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        return ok ? d : fallback;
    }
    return fallback;
}

struct Parameters
{
    // These values hold when a key is absent. A key that is present but unreadable can give
    // another value, because readParameters passes its own fallbacks: an absent
    // CompareBrightnessMargin means no brightness test, an unreadable one means a margin of 0.
    int32_t hueMargin = 3;
    int32_t brightnessMargin = -1;
    int32_t maxBrightnessMargin = 255;
    int32_t maxHueMargin = 255;
    bool createOnStateBorder = false;
};

Parameters readParameters(const std::optional<PlistDict> &dict)
{
    Parameters p;
    if (!dict)
        return p;
    if (dict->contains(QStringLiteral("CompareHueMargin")))
        p.hueMargin = int32_t(numberOf(dict->value(QStringLiteral("CompareHueMargin")), 3));
    // The table holds percentages and the comparison works on a scale of 255. The product is
    // truncated, so 10 becomes 25.5 and then 25.
    if (dict->contains(QStringLiteral("CompareBrightnessMargin")))
        p.brightnessMargin =
            int32_t(numberOf(dict->value(QStringLiteral("CompareBrightnessMargin")), 0) * 2.55);
    if (dict->contains(QStringLiteral("MaxBrightnessMargin")))
        p.maxBrightnessMargin =
            int32_t(numberOf(dict->value(QStringLiteral("MaxBrightnessMargin")), 0) * 2.55);
    if (dict->contains(QStringLiteral("MaxHueMargin")))
        p.maxHueMargin = int32_t(numberOf(dict->value(QStringLiteral("MaxHueMargin")), 255));
    // The key's presence is the switch. Its value is not read, so even a false entry turns the
    // option on.
    p.createOnStateBorder = dict->contains(QStringLiteral("CreateOnStateBorder"));
    return p;
}

// The per-call colour lists: parallel source and target lists, the alpha table, role colours.
struct ColorLists
{
    // Entry i of sources, sourceHsv and targets belongs to one node. Their order is the order of
    // the nodes and decides which colour wins when several match a pixel.
    std::vector<Color> sources;
    std::vector<Hsv> sourceHsv;
    std::vector<Color> targets;
    std::vector<std::pair<Color, float>> alphaTable; // source colour -> alpha, first entry wins
    // The last node with a role wins, since each one overwrites the value before it. The alpha
    // table works the other way round and keeps the first.
    std::optional<Color> on, off, offSource, symbol, symbolSource;

    // No value means that the source is not in the ignore-alpha list, in which case the pixel's
    // alpha is multiplied by the target's instead of shifted.
    std::optional<float> alphaFor(const Color &source) const
    {
        for (const auto &[color, alpha] : alphaTable) {
            if (color == source)
                return alpha;
        }
        return std::nullopt;
    }
};

// The keys a node's source colour for an image is found under, most particular first. Made once
// per image: made again for each node they were most of the recolouring's allocations. The host
// release is read by the caller once per image too: asking the shared Utility for each node took
// its one lock from every recolouring thread.
struct SourceKeys
{
    // Three is the most there can be: two prefixed keys and the plain image name.
    std::array<QString, 3> keys;
    size_t count = 0;
};

// On a 10.7 host, image "A" with substitute "B" gives "LOGIC10_7:B", "LOGIC10_7:A" and "A", in
// that order. An older host gives just "A". The substitute's name without the prefix is not tried.
SourceKeys sourceKeysFor(const QString &imageName, const std::optional<QString> &refImageName, int hostCode)
{
    SourceKeys k;
    if (hostCode >= hostversion::k10_7_0) {
        const QString prefix = QStringLiteral("LOGIC10_7:");
        if (refImageName)
            k.keys[k.count++] = prefix + *refImageName;
        k.keys[k.count++] = prefix + imageName;
    }
    k.keys[k.count++] = imageName;
    return k;
}

// A node's source colour text for an image, read in place under the record's lock.
std::optional<QString> sourceColorStringFor(const VTNodeData &node, const SourceKeys &keys)
{
    return node.readRecord([&keys](const VTNodeData::Record &record) -> std::optional<QString> {
        if (!record.imageCollection)
            return std::nullopt;
        for (size_t i = 0; i < keys.count; ++i) {
            // The first key that is present decides. If its text is not a colour, buildColorLists
            // passes the node over; the later keys are not tried in its place.
            if (record.imageCollection->contains(keys.keys[i]))
                return record.imageCollection->value(keys.keys[i]).toString();
        }
        return std::nullopt;
    });
}

std::optional<Color> targetColor(const VTNodeData &node, const NSTreeNode *root, const PlistDict &backup)
{
    // The root and the backup dictionary are handed on, so the key is resolved against the tree
    // and backup of this run. A grey result is turned into sRGB because the pixel code works on
    // red, green and blue.
    std::optional<Color> t = NSTreeNodeUtility::colorForKey(node.colorNameRef(), backup, root, false);
    if (t && t->space == Color::Space::Grey)
        t = t->toSRGB();
    return t;
}

// Collects the source and target colour of each node for one image, along with the alpha entries
// and the colours of special roles. With offRoleOnly, used for layered images, just the source of
// the "off" role is kept besides the lists.
ColorLists buildColorLists(const VTNodeList &nodes, const SourceKeys &keys,
                           const std::optional<PlistArray> &alphaList, const NSTreeNode *root,
                           const PlistDict &backup, bool offRoleOnly)
{
    ColorLists lists;
    lists.sources.reserve(nodes.size());
    lists.sourceHsv.reserve(nodes.size());
    lists.targets.reserve(nodes.size());
    for (const auto &node : nodes) {
        if (!node)
            continue;
        const std::optional<QString> sourceText = sourceColorStringFor(*node, keys);
        const std::optional<Color> s = sourceText ? HexString::fromString(*sourceText, false) : std::nullopt;
        const std::optional<Color> t = targetColor(*node, root, backup);
        // A node without a source or target colour is passed over as a whole, so the two lists
        // stay parallel.
        if (!s || !t)
            continue;
        // An entry applies when its red, green and blue equal the source's; its alpha is the value
        // stored. For a source listed with alpha 0.5 the table gets (source, 0.5). A source
        // already in the table is not looked up again, which keeps the first entry.
        if (alphaList && !lists.alphaFor(*s)) {
            for (const PlistValue &entry : *alphaList) {
                const std::optional<Color> c = HexString::fromString(entry.toString(), false);
                if (c && c->r == s->r && c->g == s->g && c->b == s->b) {
                    lists.alphaTable.emplace_back(*s, float(c->a));
                    break;
                }
            }
        }
        lists.sources.push_back(*s);
        lists.sourceHsv.push_back(hsvOfColor(*s));
        lists.targets.push_back(*t);
        const QString role = node->imageNodeType().value_or(QString()).toLower();
        if (role == QLatin1String("off")) {
            lists.off = t;
            lists.offSource = s;
        } else if (offRoleOnly) {
            // Leaves before the "on" and "symbol" roles are stored. The node's colours are already
            // in the lists, so it still takes part in ordinary matching.
            continue;
        } else if (role == QLatin1String("on")) {
            lists.on = t;
        } else if (role == QLatin1String("symbol")) {
            lists.symbol = t;
            lists.symbolSource = s;
        }
    }
    if (offRoleOnly)
        lists.off.reset(); // layers have no role colours; only the off source is used
    return lists;
}

// Each key is "x y width height" and each value a source colour as text. The value is linked to
// the first node that has the same source text, which supplies the replacement colour. Without
// such a node the rectangle is still listed but has no colour, and rectStage passes over it.
std::vector<RectToSourceColorData> buildRectangles(const PlistValue &rectDict, const VTNodeList &nodes,
                                                   const SourceKeys &keys, const NSTreeNode *root,
                                                   const PlistDict &backup)
{
    std::vector<RectToSourceColorData> rects;
    if (!rectDict.isDict())
        return rects;
    for (const auto &[key, value] : rectDict.toDict()) {
        if (key.isEmpty())
            continue;
        RectToSourceColorData record;
        const QStringList parts = key.split(QLatin1Char(' '));
        // A key with fewer than four numbers gives an empty rectangle, which holds no pixel.
        if (parts.size() >= 4)
            record.setMRect(QRectF(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()));
        const QString wanted = value.toString();
        for (const auto &node : nodes) {
            // Text is compared, not colours, so two spellings of one colour do not match.
            if (node && sourceColorStringFor(*node, keys) == wanted) {
                record.setSourceColor(HexString::fromString(wanted, false));
                record.setSuggestedColor(targetColor(*node, root, backup));
                break;
            }
        }
        rects.push_back(std::move(record));
    }
    return rects;
}

using MarkerMix = recolourmarkers::Mix;
using MarkerShade = recolourmarkers::Shade;
using Role = recolourmarkers::Role;
constexpr const auto &kMixMarkers = recolourmarkers::kMix;
constexpr const auto &kShadeMarkers = recolourmarkers::kShade;

// Gives the colour for a pixel whose red, green and blue are exactly those of a marker, or
// nothing. Mix markers are tried first and blend the symbol colour over previous; shade markers
// scale the "on" or "off" colour and may become the new previous.
std::optional<Color> markerColor(const ColorLists &lists, uint8_t R, uint8_t G, uint8_t B, uint8_t A,
                                 std::optional<Color> &previous)
{
    // Without a symbol colour or an earlier colour there is nothing to mix, and the pixel goes on
    // to the shade markers.
    if (lists.symbol && previous) {
        for (const MarkerMix &m : kMixMarkers) {
            if (m.r == R && m.g == G && m.b == B) {
                // The symbol's own alpha weakens its share. With alpha 1 and a marker share of
                // 0.25, previous red 0.8 and symbol red 0.4 give 0.8 * 0.75 + 0.4 * 0.25 = 0.7.
                // The result is opaque whatever the pixel's alpha was.
                const double t = lists.symbol->a * m.t;
                return ColorizeThemeHelper::pixelColorWithRed(
                    previous->r * (1 - t) + lists.symbol->r * t, previous->g * (1 - t) + lists.symbol->g * t,
                    previous->b * (1 - t) + lists.symbol->b * t, 1.0);
            }
        }
    }
    const double pa = A / 255.0;
    for (const MarkerShade &m : kShadeMarkers) {
        if (m.r != R || m.g != G || m.b != B)
            continue;
        const std::optional<Color> &role = m.role == Role::On ? lists.on : lists.off;
        // A marker whose role has no colour is passed over, and a later marker with the same
        // colour may still apply.
        if (!role)
            continue;
        // A marker with a percentage sets the alpha itself: role alpha 0.8 at 50 gives 0.4. With 0
        // the pixel's alpha counts: a byte of 51 is 0.2, which gives 0.16.
        const double alpha = m.alphaPercent ? role->a * m.alphaPercent / 100.0 : role->a * pa;
        const Color c = ColorizeThemeHelper::pixelColorWithRed(role->r * m.factor, role->g * m.factor,
                                                               role->b * m.factor, alpha);
        // Stored for the mix markers that follow, which lie over this colour.
        if (m.becomesPrevious)
            previous = c;
        return c;
    }
    return std::nullopt;
}

struct PassInput
{
    // Lists, parameters and rectangles are held by reference. They must outlive the pass, as the
    // locals of the frame loops do.
    const ColorLists &lists;
    const Parameters &params;
    // Selects matching by hue with margins instead of exact equality. It follows from the
    // dictionary being present, not from what it contains.
    bool withParameters;
    const std::vector<RectToSourceColorData> &rects;
    std::optional<Color> border;
    bool markers;
};

// One pixel's straight colour, its HSV worked out on first use.
struct PixelColor
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    // The components must not change once this is filled. A PixelColor is kept in the cached
    // decision, so later pixels of the same value reuse the conversion, also in rectStage.
    std::optional<Hsv> hsvCache;

    const Hsv &hsv()
    {
        if (!hsvCache) {
            hsvCache.emplace();
            RGBtoHSV(float(r), float(g), float(b), &hsvCache->h, &hsvCache->s, &hsvCache->v);
        }
        return *hsvCache;
    }
    // Alpha is left out: 0x12, 0x34, 0x56 give 0x123456 at every transparency, so a translucent
    // pixel still equals its source colour.
    uint32_t packedRgb() const { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
};

// What a pass needs of its colours, worked out once: source colours as packed RGB where a pixel
// can equal them exactly, their alpha table entries, and the HSV of the border, off-source and
// rectangle colours.
struct PassTables
{
    std::vector<std::optional<uint32_t>> exactSource; // none: no pixel equals that source
    // Has the same index as exactSource and the source list.
    std::vector<std::optional<float>> sourceAlpha;
    std::optional<Hsv> borderHsv;
    Hsv offSourceHsv;
    Color offSource;
    std::vector<Hsv> rectHsv;
};

// The mix markers' colours, packed RGB.
constexpr auto kMixMarkerRgb = [] {
    std::array<uint32_t, std::size(kMixMarkers)> packed{};
    // Built at compile time from the marker table itself, so decide() recognises the same colours
    // that markerColor mixes.
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = uint32_t(kMixMarkers[i].r) << 16 | uint32_t(kMixMarkers[i].g) << 8 | kMixMarkers[i].b;
    return packed;
}();

// A component a pixel byte equals exactly (component * 255 == byte), if any.
std::optional<uint32_t> exactByte(double component)
{
    // Stricter than byteOf: 0.2 gives 51, but 0.5 gives 127.5 and therefore no byte, where byteOf
    // would truncate to 127. A value that is not a number or lies outside 0 to 1 fails the range
    // test too.
    const double scaled = component * 255.0;
    if (!(scaled >= 0.0 && scaled <= 255.0) || scaled != std::floor(scaled))
        return std::nullopt;
    return uint32_t(scaled);
}

// Does the conversions that depend on the colours alone, once per pass, so that the pixel loop has
// only comparisons left. It must run again whenever the lists or the rectangles change.
PassTables buildPassTables(const PassInput &in)
{
    const ColorLists &lists = in.lists;
    PassTables t;
    t.exactSource.reserve(lists.sources.size());
    t.sourceAlpha.reserve(lists.sources.size());
    for (const Color &s : lists.sources) {
        const auto r = exactByte(s.r), g = exactByte(s.g), b = exactByte(s.b);
        // One component without an exact byte rules out the whole source for exact matching. An
        // empty entry is still added to keep the index in step.
        t.exactSource.push_back(r && g && b ? std::optional<uint32_t>(*r << 16 | *g << 8 | *b)
                                            : std::nullopt);
        t.sourceAlpha.push_back(lists.alphaFor(s));
    }
    if (in.border)
        t.borderHsv = hsvOfColor(*in.border);
    // With no "off" node, transparent black stands in, so the CreateOnStateBorder branch has a
    // colour to compare with.
    t.offSource = lists.offSource.value_or(Color::calibrated(0, 0, 0, 0));
    t.offSourceHsv = hsvOfColor(t.offSource);
    t.rectHsv.reserve(in.rects.size());
    // A rectangle without a source colour gets a blank entry to keep the indexes aligned.
    // rectStage checks sourceColor() before it uses the entry.
    for (const RectToSourceColorData &r : in.rects)
        t.rectHsv.push_back(r.sourceColor() ? hsvOfColor(*r.sourceColor()) : Hsv{});
    return t;
}

struct RectOutcome
{
    // Claimed without a result means the pixel lies in a coloured rectangle but matched nothing
    // there; it then keeps its stored value and is not offered to the source colours.
    bool claimed = false;
    std::optional<Color> result;
};

// The rectangles holding (x, y) that have a replacement colour claim the pixel; the first that
// matches it recolours it.
RectOutcome rectStage(const PassInput &in, const PassTables &t, int x, int y, PixelColor &px)
{
    const Parameters &p = in.params;
    RectOutcome out;
    for (size_t i = 0; i < in.rects.size() && !out.result; ++i) {
        const RectToSourceColorData &rec = in.rects[i];
        const QRectF &r = rec.mRect();
        // The left and top edges belong to the rectangle, the right and bottom ones do not: "0 10
        // 20 5" holds x from 0 to 19 and y from 10 to 14, so rectangles that touch share no pixel.
        if (!(x >= r.x() && y >= r.y() && x < r.x() + r.width() && y < r.y() + r.height()))
            continue;
        // Such a rectangle does not claim the pixel, which stays open to the other rectangles and
        // to the source colours.
        if (!rec.suggestedColor())
            continue;
        if (rec.sourceColor() && hueMatches(t.rectHsv[i], px.hsv(), p.hueMargin, p.brightnessMargin)) {
            // The three cases exclude each other: the rectangle's own source colour, then the
            // border colour, then the "off" source. When a border colour is given the last case is
            // not reached, even if the border does not match. In each case the rectangle's colour
            // is the replacement.
            out.result = ColorizeThemeHelper::GetNewBlendColor(
                *rec.sourceColor(), *rec.suggestedColor(), px.r, px.g, px.b, px.a, p.maxBrightnessMargin,
                p.maxHueMargin, in.lists.alphaFor(*rec.sourceColor()), false);
        } else if (in.border) {
            if (hueMatches(*t.borderHsv, px.hsv(), p.hueMargin, p.brightnessMargin))
                out.result = ColorizeThemeHelper::GetNewBlendColor(*in.border, *rec.suggestedColor(), px.r,
                                                                   px.g, px.b, px.a, p.maxBrightnessMargin,
                                                                   p.maxHueMargin, std::nullopt, true);
        } else if (p.createOnStateBorder) {
            if (hueMatches(t.offSourceHsv, px.hsv(), p.hueMargin, p.brightnessMargin))
                out.result = ColorizeThemeHelper::GetNewBlendColor(t.offSource, *rec.suggestedColor(), px.r,
                                                                   px.g, px.b, px.a, p.maxBrightnessMargin,
                                                                   p.maxHueMargin, std::nullopt, false);
        }
        // Set after a failed match as well. The loop still goes on, since an overlapping rectangle
        // further down may match.
        out.claimed = true;
    }
    return out;
}

// The source colours in order, the first that matches wins; the markers are tried once, after the
// first source that does not match exactly.
std::optional<Color> sourceStage(const PassInput &in, const PassTables &t, PixelColor &px,
                                 std::optional<Color> &previous)
{
    const ColorLists &lists = in.lists;
    const Parameters &p = in.params;
    std::optional<Color> result;
    bool markersTried = false;
    for (size_t j = 0; j < lists.sources.size() && !result; ++j) {
        const Color &s = lists.sources[j];
        const Color &target = lists.targets[j];
        // In this mode neither the markers nor previous are used or changed.
        if (in.withParameters) {
            if (hueMatches(lists.sourceHsv[j], px.hsv(), p.hueMargin, p.brightnessMargin))
                result = ColorizeThemeHelper::GetNewBlendColor(s, target, px.r, px.g, px.b, px.a,
                                                               p.maxBrightnessMargin, p.maxHueMargin,
                                                               t.sourceAlpha[j], false);
            continue;
        }
        if (t.exactSource[j] == px.packedRgb()) {
            const std::optional<float> &f = t.sourceAlpha[j];
            // With an alpha entry the target's alpha is shifted by how far the pixel is from that
            // entry: target 1, entry 0.5 and pixel 0.4 give 1 - (0.5 - 0.4) = 0.9. Without one the
            // two are multiplied: pixel 0.4 and target 0.5 give 0.2.
            const double alpha =
                f ? double(float(target.a) - float(*f - float(px.a / 255.0))) : px.a / 255.0 * target.a;
            result = ColorizeThemeHelper::pixelColorWithRed(target.r, target.g, target.b, alpha);
            // The symbol's own colour is left out, because the mix markers blend the symbol with
            // the colour beneath it and previous must stay that lower colour.
            if (in.markers && !(lists.symbolSource && s == *lists.symbolSource))
                previous = result;
            continue;
        }
        // A pixel that equals the first source never gets here, so a source colour in first place
        // beats a marker of the same colour. If no marker fits, the remaining sources are still
        // tried.
        if (in.markers && !markersTried) {
            markersTried = true;
            result = markerColor(lists, px.r, px.g, px.b, px.a, previous);
        }
    }
    return result;
}

// How the pixels of one stored value are recoloured outside the rectangles. Worked out once per
// distinct value in a pass: the result depends on nothing else, except for the mix markers, which
// blend with the colour that came before.
struct Decision
{
    // Keep leaves the pixel, Write stores ready-made bytes, and ReadsPrevious means that the
    // result depends on earlier pixels and must be worked out each time.
    enum class Kind : uint8_t { Keep, Write, ReadsPrevious };
    Kind kind = Kind::Keep;
    // Caching must not lose this side effect: every pixel of this value sets previous again,
    // because other colours may have set it in between.
    bool setsPrevious = false;
    uchar bytes[4] = {};
    PixelColor pixel;
    Color previous; // when setsPrevious
};

// A hash table from a stored pixel value to its decision, with linear probing and no removal. Keys
// and indexes lie in two parallel arrays whose size is a power of two, as m_mask needs. The
// decisions sit in a separate vector in the order they were added.
class DecisionCache
{
public:
    // The index of the decision for key, or -1 with the slot to fill.
    int32_t find(uint32_t key, size_t &slot) const
    {
        // Ends because add() keeps the table at most half full, so there is a free slot to run
        // into.
        for (slot = hash(key);; slot = (slot + 1) & m_mask) {
            if (m_index[slot] < 0 || m_keys[slot] == key)
                return m_index[slot];
        }
    }
    // The slot must come from a find() of the same key with no add() in between, since growing
    // moves the slots.
    int32_t add(uint32_t key, size_t slot, Decision &&decision)
    {
        const auto index = int32_t(m_decisions.size());
        m_decisions.push_back(std::move(decision));
        m_keys[slot] = key;
        m_index[slot] = index;
        // The table starts with 256 slots and grows to 512 when decision 129 is added. Growing
        // does not touch m_decisions, so the indexes already handed out stay good.
        if (m_decisions.size() * 2 > m_keys.size())
            grow();
        return index;
    }
    // The reference holds until the next add(), which may move the vector. pixelPassOf therefore
    // keeps the index and asks again for each pixel.
    Decision &operator[](int32_t index) { return m_decisions[size_t(index)]; }

private:
    size_t hash(uint32_t key) const { return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & m_mask; }
    void grow()
    {
        const std::vector<uint32_t> keys = std::move(m_keys);
        const std::vector<int32_t> index = std::move(m_index);
        m_keys.assign(keys.size() * 2, 0);
        m_index.assign(keys.size() * 2, -1);
        // Must be set before the loop below, because find() hashes and probes with it.
        m_mask = m_keys.size() - 1;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (index[i] < 0)
                continue;
            size_t slot;
            // The key is not in the new table yet, so find() stops at the free slot where it
            // belongs.
            find(keys[i], slot);
            m_keys[slot] = keys[i];
            m_index[slot] = index[i];
        }
    }

    std::vector<uint32_t> m_keys = std::vector<uint32_t>(256, 0);
    std::vector<int32_t> m_index = std::vector<int32_t>(256, -1);
    size_t m_mask = 255;
    std::vector<Decision> m_decisions;
};

// Works out what happens to one stored pixel value when no rectangle takes it. The position plays
// no part, which is what allows the result to be reused for every pixel with the same bytes.
Decision decide(MyNSBitmapImageRep &bitmap, const PassInput &in, const PassTables &t, const uchar *stored)
{
    Decision d;
    uint8_t px[4];
    // stored points at the pixel itself, so it is read as pixel (0, 0) and the row length does not
    // matter.
    ColorizeThemeHelper::colorAtX(0, 0, px, stored, bitmap.bitmapFormat(), 0, bitmap.bitsPerPixel(),
                                  bitmap.hasAlpha());
    d.pixel.r = px[0], d.pixel.g = px[1], d.pixel.b = px[2], d.pixel.a = px[3];
    // A fully transparent pixel shows no colour, and without sources there is nothing to match;
    // both keep their bytes.
    if (d.pixel.a == 0 || in.lists.sources.empty())
        return d;
    // These conditions are the ones under which markerColor can read previous. If that function
    // comes to read it in other cases, this test has to follow, or a result from one place would
    // be reused in another.
    if (in.markers && !in.withParameters && in.lists.symbol &&
        std::find(kMixMarkerRgb.begin(), kMixMarkerRgb.end(), d.pixel.packedRgb()) != kMixMarkerRgb.end()) {
        d.kind = Decision::Kind::ReadsPrevious;
        return d;
    }
    // Nothing read the colour before, so a value left here was set by this pixel.
    std::optional<Color> previous;
    const std::optional<Color> result = sourceStage(in, t, d.pixel, previous);
    if (result) {
        d.kind = Decision::Kind::Write;
        // Encoded once in the bitmap's own layout, so pixelPassOf can copy the bytes straight in.
        bitmap.pixelBytes(*result, d.bytes);
    }
    if (previous) {
        d.setsPrevious = true;
        d.previous = *previous;
    }
    return d;
}

// One pass over the pixels, N bytes each: each distinct stored value is decided once, and runs of
// one value reuse the last decision.
template<size_t N>
void pixelPassOf(MyNSBitmapImageRep &bitmap, const PassInput &in, std::optional<Color> &previous)
{
    const PassTables tables = buildPassTables(in);
    // Rectangles depend on the position and cannot be part of a cached decision, so they are
    // tested for each pixel before the decision is used.
    const bool rectStageOn = in.withParameters && !in.rects.empty();
    const int width = bitmap.width(), height = bitmap.height();
    const qsizetype bytesPerRow = bitmap.bytesPerRow();
    uchar *pixels = bitmap.mutableBitmapData(); // taken once: no detach check per pixel
    DecisionCache cache;
    int32_t last = -1;
    uint32_t lastKey = 0;

    for (int y = 0; y < height; ++y) {
        uchar *row = pixels + y * bytesPerRow;
        for (int x = 0; x < width; ++x) {
            uchar *stored = row + size_t(x) * N;
            // Starts at zero because with three bytes a pixel the fourth byte of the key is not
            // filled. Left unset, equal pixels could get different keys.
            uint32_t key = 0;
            std::memcpy(&key, stored, N);
            if (last < 0 || key != lastKey) {
                size_t slot;
                last = cache.find(key, slot);
                // The decision reads the pixel's bytes here, before anything below overwrites
                // them.
                if (last < 0)
                    last = cache.add(key, slot, decide(bitmap, in, tables, stored));
                lastKey = key;
            }
            Decision &d = cache[last];
            // Tested ahead of the rectangles, so transparent pixels keep their bytes there as
            // well.
            if (d.pixel.a == 0)
                continue;
            if (rectStageOn) {
                // The decision's pixel is passed rather than a copy, so its HSV is converted once
                // per distinct value. A pixel handled by a rectangle does not change previous.
                const RectOutcome rect = rectStage(in, tables, x, y, d.pixel);
                if (rect.result) {
                    bitmap.pixelBytes(*rect.result, stored);
                    continue;
                }
                if (rect.claimed)
                    continue;
            }
            switch (d.kind) {
            case Decision::Kind::Keep:
                break;
            case Decision::Kind::Write:
                std::memcpy(stored, d.bytes, N);
                break;
            case Decision::Kind::ReadsPrevious:
                if (const std::optional<Color> result = sourceStage(in, tables, d.pixel, previous))
                    bitmap.pixelBytes(*result, stored);
                // sourceStage has already updated previous itself, so the step after the switch is
                // skipped.
                continue;
            }
            if (d.setsPrevious)
                previous = d.previous;
        }
    }
}

void pixelPass(MyNSBitmapImageRep &bitmap, const PassInput &in, std::optional<Color> &previous)
{
    // The decoded layouts hold 4 bytes a pixel, or 3 without alpha.
    if (bitmap.bitsPerPixel() == 32)
        pixelPassOf<4>(bitmap, in, previous);
    else
        pixelPassOf<3>(bitmap, in, previous);
}

} // namespace

std::optional<QString> ColorizeThemeHelper::sourceColorString(const VTNodeData &node,
                                                              const QString &imageName,
                                                              const std::optional<QString> &refImageName)
{
    // Builds the keys and asks for the host release on each call. The recolouring functions build
    // the keys once and call sourceColorStringFor directly.
    return sourceColorStringFor(
        node, sourceKeysFor(imageName, refImageName, Utility::sharedInstance().getLogicProversion()));
}

// Reads one pixel as straight red, green, blue and alpha, whatever the layout. Premultiplied
// components are divided by the alpha, so the result can be compared with source colours.
void ColorizeThemeHelper::colorAtX(qint64 x, qint64 y, uint8_t rgba[4], const uchar *pixels, int bitmapFormat,
                                   qsizetype bytesPerRow, int bitsPerPixel, bool hasAlpha)
{
    // With 24 bits a pixel x = 3 starts at byte 9 of the row, with 32 bits at byte 12.
    const uchar *p = pixels + y * bytesPerRow + (x * bitsPerPixel) / 8;
    if (!hasAlpha) {
        rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = 255;
        return;
    }
    uint8_t r, g, b, a;
    if (bitmapFormat & MyNSBitmapImageRep::AlphaFirst)
        a = p[0], r = p[1], g = p[2], b = p[3];
    else
        r = p[0], g = p[1], b = p[2], a = p[3];
    if (!(bitmapFormat & MyNSBitmapImageRep::AlphaNonpremultiplied)) {
        // Avoids dividing by zero. The colour of such a pixel is lost and is given as black.
        if (a == 0) {
            r = g = b = 0;
        } else {
            // Halves away from zero, as round() does.
            r = uint8_t(std::min(255.0, std::round(double(r) / a * 255.0)));
            // A stored 64 at alpha 128 gives 127.5 and rounds to 128. The limit of 255 catches
            // components larger than their alpha, which would overflow the byte.
            g = uint8_t(std::min(255.0, std::round(double(g) / a * 255.0)));
            b = uint8_t(std::min(255.0, std::round(double(b) / a * 255.0)));
        }
    }
    rgba[0] = r, rgba[1] = g, rgba[2] = b, rgba[3] = a;
}

// The same test as in the pixel pass, for a single colour and pixel. It converts both on each
// call, where the pass uses the values prepared in PassTables.
bool ColorizeThemeHelper::CompareHueValue(const Color &color, uint32_t red, uint32_t green, uint32_t blue,
                                          int32_t hueMargin, int32_t brightnessMargin)
{
    Hsv pixel;
    RGBtoHSV(float(red), float(green), float(blue), &pixel.h, &pixel.s, &pixel.v);
    return hueMatches(hsvOfColor(color), pixel, hueMargin, brightnessMargin);
}

// Carries the pixel's shading over to the new colour: the pixel's distance from the source colour
// in hue, saturation and brightness is applied to the target, with the hue and brightness
// distances limited by the margins.
Color ColorizeThemeHelper::GetNewBlendColor(const Color &color, const Color &newColor, uint32_t red,
                                            uint32_t green, uint32_t blue, uint8_t alpha,
                                            int32_t maxBrightnessMargin, int32_t maxHueMargin,
                                            std::optional<float> alphaVal, bool isBorderPixel)
{
    Hsv p;
    RGBtoHSV(float(red), float(green), float(blue), &p.h, &p.s, &p.v);
    const Hsv s = hsvOfColor(color);
    const Hsv t = hsvOfColor(newColor);

    const float dh = s.h - p.h;
    float h;
    // A distance within the margin is kept in full; a larger one is cut to the margin with its
    // direction kept.
    if (float(maxHueMargin) >= std::fabs(dh))
        h = t.h - dh;
    else if (s.h > p.h)
        h = t.h - float(maxHueMargin);
    else
        h = t.h + float(maxHueMargin);

    // The saturation distance has no limit. Results out of range are brought back by
    // pixelColorWithRed at the end.
    const float sat = t.s - (s.s - p.s);

    const float dv = s.v - p.v;
    float v;
    // A full distance of 255 is treated like no distance and takes the target's brightness.
    // Otherwise source 200, pixel 180 and target 100 give 80; with a maximum of 10 they give 90.
    if (dv == 255.0f || dv == 0.0f)
        v = t.v;
    else if (float(maxBrightnessMargin) >= std::fabs(dv))
        v = t.v - dv;
    else if (s.v > p.v)
        v = t.v - float(maxBrightnessMargin);
    else
        v = t.v + float(maxBrightnessMargin);

    float r, g, b;
    HSVtoRGB(h, sat, v, &r, &g, &b);

    // With an alpha entry the blended colour above is not used: the pixel gets the plain target
    // colour and the shading is expressed by the alpha alone. A border pixel keeps its own alpha.
    if (alphaVal) {
        const float pa = float(alpha) / 255.0f;
        const float a = isBorderPixel ? pa : float(float(newColor.a) - float(*alphaVal - pa));
        return pixelColorWithRed(newColor.r, newColor.g, newColor.b, a);
    }
    // An ordinary pixel's alpha is multiplied by the target's. A border pixel ignores the target's
    // alpha, so borders stay as strong as they were.
    return pixelColorWithRed(r / 255.0, g / 255.0, b / 255.0,
                             alpha / 255.0 * (isBorderPixel ? 1.0 : newColor.a));
}

// Limits each component to 0 to 1, since brightness and alpha shifts can run past both ends: a
// blended red of 1.2 becomes 1 and an alpha of -0.1 becomes 0.
Color ColorizeThemeHelper::pixelColorWithRed(double red, double green, double blue, double alpha)
{
    return Color::calibrated(std::clamp(red, 0.0, 1.0), std::clamp(green, 0.0, 1.0),
                             std::clamp(blue, 0.0, 1.0), std::clamp(alpha, 0.0, 1.0));
}

// Decodes the bytes and passes the file on to the overload below. Nothing is returned if they do
// not decode.
std::optional<QByteArray> ColorizeThemeHelper::applyTransformation(
    const QByteArray &imageData, const VTNodeList &nodes, const std::optional<PlistDict> &newBlendImageDict,
    const QString &imageName, bool specialHandlingForBlend,
    const std::optional<PlistArray> &ignoreImageColorCollection, const std::optional<QString> &refImageName,
    const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    std::optional<imagefile::File> file = imagefile::decode(imageData);
    if (!file)
        return std::nullopt;
    return applyTransformation(std::move(*file), nodes, newBlendImageDict, imageName, specialHandlingForBlend,
                               ignoreImageColorCollection, refImageName, rootTreeNode, backupDictionary);
}

std::optional<QByteArray> ColorizeThemeHelper::applyTransformation(
    imagefile::File file, const VTNodeList &nodes, const std::optional<PlistDict> &newBlendImageDict,
    const QString &imageName, bool specialHandlingForBlend,
    const std::optional<PlistArray> &ignoreImageColorCollection, const std::optional<QString> &refImageName,
    const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    // Built once for the file and shared by all frames, as are the colour lists and the border.
    const SourceKeys keys =
        sourceKeysFor(imageName, refImageName, Utility::sharedInstance().getLogicProversion());
    const ColorLists lists =
        buildColorLists(nodes, keys, ignoreImageColorCollection, rootTreeNode, backupDictionary, false);
    const std::optional<Color> border =
        newBlendImageDict
            ? HexString::fromString(newBlendImageDict->value(QStringLiteral("BorderColor")).toString(), false)
            : std::nullopt;
    // Declared outside the loop, so a mix marker at the start of a frame can blend with the last
    // colour of the frame before it.
    std::optional<Color> previous;
    for (imagefile::Frame &frame : file.frames) {
        // Replaced below: no copy of its own (a kept reference image is copied once written to).
        MyNSBitmapImageRep bitmap(std::move(frame.image));
        const Parameters params = readParameters(newBlendImageDict);
        const std::vector<RectToSourceColorData> rects =
            newBlendImageDict
                ? buildRectangles(newBlendImageDict->value(QStringLiteral("RectToSourceColorCollection")),
                                  nodes, keys, rootTreeNode, backupDictionary)
                : std::vector<RectToSourceColorData>();
        const PassInput in{lists, params, newBlendImageDict.has_value(),
                           rects, border, specialHandlingForBlend};
        pixelPass(bitmap, in, previous);
        // The frame's image was moved into the bitmap above and has to be put back before
        // encoding.
        frame.image = bitmap.image();
    }
    return imagefile::encode(file);
}

std::optional<QByteArray> ColorizeThemeHelper::applyTransformationToMultiLayerImages(
    const QByteArray &imageData, const VTNodeList &nodes, const std::optional<PlistDict> &newBlendImageDict,
    const QString &imageName, const std::optional<PlistArray> &ignoreImageColorCollection,
    const std::optional<QString> &refImageName, const NSTreeNode *rootTreeNode,
    const PlistDict &backupDictionary) const
{
    const std::optional<imagefile::File> file = imagefile::decode(imageData);
    if (!file)
        return std::nullopt;
    return applyTransformationToMultiLayerImages(*file, nodes, newBlendImageDict, imageName,
                                                 ignoreImageColorCollection, refImageName, rootTreeNode,
                                                 backupDictionary);
}

// Treats the frames as layers of one picture: each is recoloured by itself, then drawn over the
// ones before it, and the result is a file with a single frame. The decoded file is not changed,
// so a shared reference can be passed in.
std::optional<QByteArray> ColorizeThemeHelper::applyTransformationToMultiLayerImages(
    const imagefile::File &decoded, const VTNodeList &nodes,
    const std::optional<PlistDict> &newBlendImageDict, const QString &imageName,
    const std::optional<PlistArray> &ignoreImageColorCollection, const std::optional<QString> &refImageName,
    const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    const imagefile::File *file = &decoded;
    const SourceKeys keys =
        sourceKeysFor(imageName, refImageName, Utility::sharedInstance().getLogicProversion());
    // Layers take no part in the marker rules, so the last argument asks for the "off" source
    // alone. rectStage needs that colour when CreateOnStateBorder is set.
    const ColorLists lists =
        buildColorLists(nodes, keys, ignoreImageColorCollection, rootTreeNode, backupDictionary, true);
    const std::optional<Color> border =
        newBlendImageDict
            ? HexString::fromString(newBlendImageDict->value(QStringLiteral("BorderColor")).toString(), false)
            : std::nullopt;
    // Sets the canvas size, colour space, pixel format and properties of the result. The file must
    // have at least one frame, and parts of later layers outside this size are cut off.
    const imagefile::Frame &first = file->frames.front();
    QImage canvas(first.image.size(), QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setColorSpace(first.image.colorSpace());
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (size_t n = 0; n < file->frames.size(); ++n) {
            // Works on a copy, since the file is const. QImage shares the pixels until the pass
            // first writes to them.
            MyNSBitmapImageRep bitmap(file->frames[n].image);
            const Parameters params = readParameters(newBlendImageDict);
            std::vector<RectToSourceColorData> rects;
            if (newBlendImageDict) {
                // Layer 0 uses the plain key. Layer 2 uses "RectToSourceColorCollection_2" if the
                // dictionary has it and otherwise falls back to the plain key too.
                const QString layerKey = QStringLiteral("RectToSourceColorCollection_%1").arg(n);
                const QString key = n >= 1 && newBlendImageDict->contains(layerKey)
                                        ? layerKey
                                        : QStringLiteral("RectToSourceColorCollection");
                rects = buildRectangles(newBlendImageDict->value(key), nodes, keys, rootTreeNode,
                                        backupDictionary);
            }
            // Fresh for each layer. The markers are off in this pass, so nothing is carried over
            // between layers.
            std::optional<Color> noPrevious;
            const PassInput in{lists, params, newBlendImageDict.has_value(), rects, border, false};
            pixelPass(bitmap, in, noPrevious);
            // Layers are placed at the origin of a bottom-left coordinate system.
            const QImage &layer = bitmap.image();
            // A shorter layer sits on the bottom edge: on a canvas 40 high, a layer 30 high is
            // drawn from y = 10.
            painter.drawImage(QPoint(0, canvas.height() - layer.height()), layer);
        }
    }
    imagefile::File out;
    out.type = file->type;
    // Painting needed the premultiplied format; the result goes back to the first layer's format
    // so that it is stored the way the reference was.
    out.frames.push_back({canvas.convertToFormat(first.image.format()), first.properties});
    return imagefile::encode(out);
}
