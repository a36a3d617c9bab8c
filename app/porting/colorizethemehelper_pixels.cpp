// Recolouring the pixels of one image file: every pixel that shows a node's source colour gets
// the node's theme colour, keeping its shading and transparency.
#include "colorizethemehelper.h"
#include "common/recolourmarkers.h"

#include "common/hexstring.h"
#include "common/hostversion.h"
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
#include <cmath>

namespace {


// A colour's components as the pixel tests see them: times 255, truncated, low 8 bits.
uint32_t byteOf(double component)
{
    return uint32_t(uint8_t(int64_t(component * 255.0)));
}

struct Hsv
{
    float h = 0, s = 0, v = 0;
};

Hsv hsvOfColor(const Color &c)
{
    Hsv x;
    RGBtoHSV(float(byteOf(c.r)), float(byteOf(c.g)), float(byteOf(c.b)), &x.h, &x.s, &x.v);
    return x;
}

bool hueMatches(const Hsv &color, const Hsv &pixel, int32_t hueMargin, int32_t brightnessMargin)
{
    if (!(std::fabs(color.h * 360.0f - pixel.h * 360.0f) <= float(hueMargin)))
        return false;
    return brightnessMargin == -1 || std::fabs(color.v - pixel.v) <= float(brightnessMargin);
}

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
    if (dict->contains(QStringLiteral("CompareBrightnessMargin")))
        p.brightnessMargin = int32_t(numberOf(dict->value(QStringLiteral("CompareBrightnessMargin")), 0) * 2.55);
    if (dict->contains(QStringLiteral("MaxBrightnessMargin")))
        p.maxBrightnessMargin = int32_t(numberOf(dict->value(QStringLiteral("MaxBrightnessMargin")), 0) * 2.55);
    if (dict->contains(QStringLiteral("MaxHueMargin")))
        p.maxHueMargin = int32_t(numberOf(dict->value(QStringLiteral("MaxHueMargin")), 255));
    p.createOnStateBorder = dict->contains(QStringLiteral("CreateOnStateBorder"));
    return p;
}

// The per-call colour lists: parallel source and target lists, the alpha table, role colours.
struct ColorLists
{
    std::vector<Color> sources;
    std::vector<Hsv> sourceHsv;
    std::vector<Color> targets;
    std::vector<std::pair<Color, float>> alphaTable; // source colour -> alpha, first entry wins
    std::optional<Color> on, off, offSource, symbol, symbolSource;

    std::optional<float> alphaFor(const Color &source) const
    {
        for (const auto &[color, alpha] : alphaTable) {
            if (color == source)
                return alpha;
        }
        return std::nullopt;
    }
};

std::optional<Color> targetColor(const VTNodeData &node, const NSTreeNode *root, const PlistDict &backup)
{
    std::optional<Color> t = NSTreeNodeUtility::colorForKey(node.colorNameRef(), backup, root, false);
    if (t && t->space == Color::Space::Grey)
        t = t->toSRGB();
    return t;
}

ColorLists buildColorLists(const VTNodeList &nodes, const QString &imageName, const std::optional<QString> &refName,
                           const std::optional<PlistArray> &alphaList, const NSTreeNode *root,
                           const PlistDict &backup, bool offRoleOnly)
{
    ColorLists lists;
    for (const auto &node : nodes) {
        if (!node)
            continue;
        const std::optional<QString> sourceText = ColorizeThemeHelper::sourceColorString(*node, imageName, refName);
        const std::optional<Color> s = sourceText ? HexString::fromString(*sourceText, false) : std::nullopt;
        const std::optional<Color> t = targetColor(*node, root, backup);
        // A node without a source or target colour is passed over as a whole, so the two lists
        // stay parallel.
        if (!s || !t)
            continue;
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

std::vector<RectToSourceColorData> buildRectangles(const PlistValue &rectDict, const VTNodeList &nodes,
                                                   const QString &imageName, const std::optional<QString> &refName,
                                                   const NSTreeNode *root, const PlistDict &backup)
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
            if (node && ColorizeThemeHelper::sourceColorString(*node, imageName, refName) == wanted) {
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

std::optional<Color> markerColor(const ColorLists &lists, uint8_t R, uint8_t G, uint8_t B, uint8_t A,
                                 std::optional<Color> &previous)
{
    if (lists.symbol && previous) {
        for (const MarkerMix &m : kMixMarkers) {
            if (m.r == R && m.g == G && m.b == B) {
                const double t = lists.symbol->a * m.t;
                return ColorizeThemeHelper::pixelColorWithRed(previous->r * (1 - t) + lists.symbol->r * t,
                                                              previous->g * (1 - t) + lists.symbol->g * t,
                                                              previous->b * (1 - t) + lists.symbol->b * t, 1.0);
            }
        }
    }
    const double pa = A / 255.0;
    for (const MarkerShade &m : kShadeMarkers) {
        if (m.r != R || m.g != G || m.b != B)
            continue;
        const std::optional<Color> &role = m.role == Role::On ? lists.on : lists.off;
        if (!role)
            continue;
        const double alpha = m.alphaPercent ? role->a * m.alphaPercent / 100.0 : role->a * pa;
        const Color c = ColorizeThemeHelper::pixelColorWithRed(role->r * m.factor, role->g * m.factor,
                                                               role->b * m.factor, alpha);
        if (m.becomesPrevious)
            previous = c;
        return c;
    }
    return std::nullopt;
}

struct PassInput
{
    const ColorLists &lists;
    const Parameters &params;
    bool withParameters;
    const std::vector<RectToSourceColorData> &rects;
    std::optional<Color> border;
    bool markers;
};

void pixelPass(MyNSBitmapImageRep &bitmap, const PassInput &in, std::optional<Color> &previous)
{
    const ColorLists &lists = in.lists;
    const Parameters &p = in.params;
    const uchar *pixels = bitmap.bitmapData();
    const int format = bitmap.bitmapFormat();
    const qsizetype bytesPerRow = bitmap.bytesPerRow();
    const int bitsPerPixel = bitmap.bitsPerPixel();
    const bool hasAlpha = bitmap.hasAlpha();
    const std::optional<Hsv> borderHsv = in.border ? std::optional<Hsv>(hsvOfColor(*in.border)) : std::nullopt;
    const Hsv offSourceHsv = hsvOfColor(lists.offSource.value_or(Color::calibrated(0, 0, 0, 0)));
    const Color offSource = lists.offSource.value_or(Color::calibrated(0, 0, 0, 0));
    std::vector<Hsv> rectHsv;
    for (const RectToSourceColorData &r : in.rects)
        rectHsv.push_back(r.sourceColor() ? hsvOfColor(*r.sourceColor()) : Hsv{});
    const bool rectStage = in.withParameters && !in.rects.empty();
    const float width = float(bitmap.width()), height = float(bitmap.height());

    for (int y = 0; float(y) < height; ++y) {
        for (int x = 0; float(x) < width; ++x) {
            uint8_t px[4];
            ColorizeThemeHelper::colorAtX(x, y, px, pixels, format, bytesPerRow, bitsPerPixel, hasAlpha);
            const uint8_t R = px[0], G = px[1], B = px[2], A = px[3];
            if (A == 0)
                continue;
            std::optional<Hsv> pixelHsv; // worked out on first use
            const auto hsv = [&]() -> const Hsv & {
                if (!pixelHsv) {
                    pixelHsv.emplace();
                    RGBtoHSV(float(R), float(G), float(B), &pixelHsv->h, &pixelHsv->s, &pixelHsv->v);
                }
                return *pixelHsv;
            };
            std::optional<Color> result;
            bool claimed = false;

            if (rectStage) {
                for (size_t i = 0; i < in.rects.size() && !result; ++i) {
                    const RectToSourceColorData &rec = in.rects[i];
                    const QRectF &r = rec.mRect();
                    if (!(x >= r.x() && y >= r.y() && x < r.x() + r.width() && y < r.y() + r.height()))
                        continue;
                    if (!rec.suggestedColor())
                        continue;
                    if (rec.sourceColor() && hueMatches(rectHsv[i], hsv(), p.hueMargin, p.brightnessMargin)) {
                        result = ColorizeThemeHelper::GetNewBlendColor(
                            *rec.sourceColor(), *rec.suggestedColor(), R, G, B, A, p.maxBrightnessMargin,
                            p.maxHueMargin, lists.alphaFor(*rec.sourceColor()), false);
                    } else if (in.border) {
                        if (hueMatches(*borderHsv, hsv(), p.hueMargin, p.brightnessMargin))
                            result = ColorizeThemeHelper::GetNewBlendColor(*in.border, *rec.suggestedColor(), R, G, B,
                                                                           A, p.maxBrightnessMargin, p.maxHueMargin,
                                                                           std::nullopt, true);
                    } else if (p.createOnStateBorder) {
                        if (hueMatches(offSourceHsv, hsv(), p.hueMargin, p.brightnessMargin))
                            result = ColorizeThemeHelper::GetNewBlendColor(offSource, *rec.suggestedColor(), R, G, B,
                                                                           A, p.maxBrightnessMargin, p.maxHueMargin,
                                                                           std::nullopt, false);
                    }
                    claimed = true;
                }
                if (claimed && !result)
                    continue;
            }

            if (!result && !lists.sources.empty()) {
                bool markersTried = false;
                for (size_t j = 0; j < lists.sources.size() && !result; ++j) {
                    const Color &s = lists.sources[j];
                    const Color &t = lists.targets[j];
                    if (in.withParameters) {
                        if (hueMatches(lists.sourceHsv[j], hsv(), p.hueMargin, p.brightnessMargin))
                            result = ColorizeThemeHelper::GetNewBlendColor(s, t, R, G, B, A, p.maxBrightnessMargin,
                                                                           p.maxHueMargin, lists.alphaFor(s), false);
                        continue;
                    }
                    if (s.r * 255.0 == double(R) && s.g * 255.0 == double(G) && s.b * 255.0 == double(B)) {
                        const std::optional<float> f = lists.alphaFor(s);
                        const double alpha =
                            f ? double(float(t.a) - float(*f - float(A / 255.0))) : A / 255.0 * t.a;
                        result = ColorizeThemeHelper::pixelColorWithRed(t.r, t.g, t.b, alpha);
                        if (in.markers && !(lists.symbolSource && s == *lists.symbolSource))
                            previous = result;
                        continue;
                    }
                    if (in.markers && !markersTried) {
                        markersTried = true;
                        result = markerColor(lists, R, G, B, A, previous);
                    }
                }
            }
            if (result)
                bitmap.setColor(*result, x, y);
        }
    }
}

} // namespace

std::optional<QString> ColorizeThemeHelper::sourceColorString(const VTNodeData &node, const QString &imageName,
                                                              const std::optional<QString> &refImageName)
{
    const std::optional<PlistDict> collection = node.imageCollection();
    if (!collection)
        return std::nullopt;
    if (Utility::sharedInstance().getLogicProversion() >= hostversion::k10_7_0) {
        const QString prefix = QStringLiteral("LOGIC10_7:");
        if (refImageName && collection->contains(prefix + *refImageName))
            return collection->value(prefix + *refImageName).toString();
        if (collection->contains(prefix + imageName))
            return collection->value(prefix + imageName).toString();
    }
    if (!collection->contains(imageName))
        return std::nullopt;
    return collection->value(imageName).toString();
}

void ColorizeThemeHelper::colorAtX(qint64 x, qint64 y, uint8_t rgba[4], const uchar *pixels, int bitmapFormat,
                                   qsizetype bytesPerRow, int bitsPerPixel, bool hasAlpha)
{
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
        if (a == 0) {
            r = g = b = 0;
        } else {
            // Halves away from zero, as round() does.
            r = uint8_t(std::min(255.0, std::round(double(r) / a * 255.0)));
            g = uint8_t(std::min(255.0, std::round(double(g) / a * 255.0)));
            b = uint8_t(std::min(255.0, std::round(double(b) / a * 255.0)));
        }
    }
    rgba[0] = r, rgba[1] = g, rgba[2] = b, rgba[3] = a;
}

bool ColorizeThemeHelper::CompareHueValue(const Color &color, uint32_t red, uint32_t green, uint32_t blue,
                                          int32_t hueMargin, int32_t brightnessMargin)
{
    Hsv pixel;
    RGBtoHSV(float(red), float(green), float(blue), &pixel.h, &pixel.s, &pixel.v);
    return hueMatches(hsvOfColor(color), pixel, hueMargin, brightnessMargin);
}

Color ColorizeThemeHelper::GetNewBlendColor(const Color &color, const Color &newColor, uint32_t red, uint32_t green,
                                            uint32_t blue, uint8_t alpha, int32_t maxBrightnessMargin,
                                            int32_t maxHueMargin, std::optional<float> alphaVal, bool isBorderPixel)
{
    Hsv p;
    RGBtoHSV(float(red), float(green), float(blue), &p.h, &p.s, &p.v);
    const Hsv s = hsvOfColor(color);
    const Hsv t = hsvOfColor(newColor);

    const float dh = s.h - p.h;
    float h;
    if (float(maxHueMargin) >= std::fabs(dh))
        h = t.h - dh;
    else if (s.h > p.h)
        h = t.h - float(maxHueMargin);
    else
        h = t.h + float(maxHueMargin);

    const float sat = t.s - (s.s - p.s);

    const float dv = s.v - p.v;
    float v;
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

    if (alphaVal) {
        const float pa = float(alpha) / 255.0f;
        const float a = isBorderPixel ? pa : float(float(newColor.a) - float(*alphaVal - pa));
        return pixelColorWithRed(newColor.r, newColor.g, newColor.b, a);
    }
    return pixelColorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha / 255.0 * (isBorderPixel ? 1.0 : newColor.a));
}

Color ColorizeThemeHelper::pixelColorWithRed(double red, double green, double blue, double alpha)
{
    return Color::calibrated(std::clamp(red, 0.0, 1.0), std::clamp(green, 0.0, 1.0), std::clamp(blue, 0.0, 1.0),
                             std::clamp(alpha, 0.0, 1.0));
}

std::optional<QByteArray> ColorizeThemeHelper::applyTransformation(
    const QByteArray &imageData, const VTNodeList &nodes, const std::optional<PlistDict> &newBlendImageDict,
    const QString &imageName, bool specialHandlingForBlend, const std::optional<PlistArray> &ignoreImageColorCollection,
    const std::optional<QString> &refImageName, const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    std::optional<imagefile::File> file = imagefile::decode(imageData);
    if (!file)
        return std::nullopt;
    const ColorLists lists = buildColorLists(nodes, imageName, refImageName, ignoreImageColorCollection, rootTreeNode,
                                             backupDictionary, false);
    const std::optional<Color> border =
        newBlendImageDict ? HexString::fromString(newBlendImageDict->value(QStringLiteral("BorderColor")).toString(), false)
                          : std::nullopt;
    std::optional<Color> previous;
    for (imagefile::Frame &frame : file->frames) {
        MyNSBitmapImageRep bitmap(frame.image);
        const Parameters params = readParameters(newBlendImageDict);
        const std::vector<RectToSourceColorData> rects =
            newBlendImageDict
                ? buildRectangles(newBlendImageDict->value(QStringLiteral("RectToSourceColorCollection")), nodes,
                                  imageName, refImageName, rootTreeNode, backupDictionary)
                : std::vector<RectToSourceColorData>();
        const PassInput in{lists, params, newBlendImageDict.has_value(), rects, border, specialHandlingForBlend};
        pixelPass(bitmap, in, previous);
        frame.image = bitmap.image();
    }
    return imagefile::encode(*file);
}

std::optional<QByteArray> ColorizeThemeHelper::applyTransformationToMultiLayerImages(
    const QByteArray &imageData, const VTNodeList &nodes, const std::optional<PlistDict> &newBlendImageDict,
    const QString &imageName, const std::optional<PlistArray> &ignoreImageColorCollection,
    const std::optional<QString> &refImageName, const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary) const
{
    std::optional<imagefile::File> file = imagefile::decode(imageData);
    if (!file)
        return std::nullopt;
    const ColorLists lists = buildColorLists(nodes, imageName, refImageName, ignoreImageColorCollection, rootTreeNode,
                                             backupDictionary, true);
    const std::optional<Color> border =
        newBlendImageDict ? HexString::fromString(newBlendImageDict->value(QStringLiteral("BorderColor")).toString(), false)
                          : std::nullopt;
    const imagefile::Frame &first = file->frames.front();
    QImage canvas(first.image.size(), QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setColorSpace(first.image.colorSpace());
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (size_t n = 0; n < file->frames.size(); ++n) {
            MyNSBitmapImageRep bitmap(file->frames[n].image);
            const Parameters params = readParameters(newBlendImageDict);
            std::vector<RectToSourceColorData> rects;
            if (newBlendImageDict) {
                const QString layerKey = QStringLiteral("RectToSourceColorCollection_%1").arg(n);
                const QString key = n >= 1 && newBlendImageDict->contains(layerKey)
                                        ? layerKey
                                        : QStringLiteral("RectToSourceColorCollection");
                rects = buildRectangles(newBlendImageDict->value(key), nodes, imageName, refImageName, rootTreeNode,
                                        backupDictionary);
            }
            std::optional<Color> noPrevious;
            const PassInput in{lists, params, newBlendImageDict.has_value(), rects, border, false};
            pixelPass(bitmap, in, noPrevious);
            // Layers are placed at the origin of a bottom-left coordinate system.
            const QImage &layer = bitmap.image();
            painter.drawImage(QPoint(0, canvas.height() - layer.height()), layer);
        }
    }
    imagefile::File out;
    out.type = file->type;
    out.frames.push_back({canvas.convertToFormat(first.image.format()), first.properties});
    return imagefile::encode(out);
}
