/*
 * Builds a theme as a tree of plist values and writes it out as compressed JSON. Small helpers
 * make the node shapes: a single setting, a list of settings and a plug-in group.
 * applyFixtureTheme fills five sections and wraps them in one root dictionary;
 * writeApplyFixtureTheme serializes that tree, compresses it and stores the bytes. No state is
 * kept between calls, so the same flag gives the same content. Values named as constants in the
 * header are taken from there, so a test can compare against the same text.
 */
#include "applyfixture.h"

#include "crypto/crypto.h"
#include "foundation/atomicfile.h"
#include "foundation/json.h"

namespace testsupport {

namespace {

using namespace applyfixture;

// The value goes under colorNameRef whatever its kind: a colour text, a variant name such as
// "flat", a flag or a number. keyPaths is an array even though it holds one path here.
PlistValue leaf(const QString &keyPath, const PlistValue &value)
{
    return PlistValue(PlistDict{{QStringLiteral("keyPaths"), PlistValue(PlistArray{PlistValue(keyPath)})},
                                {QStringLiteral("colorNameRef"), value}});
}

// A section has children and no keyPaths, the reverse of a leaf; the root holds its sections under
// the same key.
PlistValue section(const PlistArray &leaves)
{
    return PlistValue(PlistDict{{QStringLiteral("children"), PlistValue(leaves)}});
}

// Colours become keys beside id, name, style and pluginIDs, not a nested dictionary. A colour not
// passed leaves its key out, so "Dynamics" gets onColor alone, while a group with no plug-ins
// still has an empty pluginIDs array. The char texts are read as Latin-1, so keep them within that
// range.
PlistValue group(const char *id, const char *name, qint64 style, const QStringList &plugIns,
                 const std::vector<std::pair<const char *, const char *>> &colors)
{
    PlistArray ids;
    for (const QString &p : plugIns)
        ids.append(PlistValue(p));
    PlistDict g{{QStringLiteral("id"), PlistValue(QLatin1String(id))},
                {QStringLiteral("name"), PlistValue(QLatin1String(name))},
                {QStringLiteral("style"), PlistValue(style)},
                {QStringLiteral("pluginIDs"), PlistValue(ids)}};
    for (const auto &[key, color] : colors)
        g.insert(QLatin1String(key), PlistValue(color));
    return PlistValue(g);
}

// Ends with the colon, so appending "On" gives a path that ends in "audio Insert Button
// Elements:On".
const QString kInsertButton =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio "
                   "Insert Button Elements:");

} // namespace

PlistDict applyFixtureTheme(bool fewerGroups)
{
    const PlistArray arrange{
        leaf(QStringLiteral("Colors.TrackHeader.GradientTop"), kGradientTop),
        leaf(QStringLiteral("Asset_Car.Colors.TrackHeader.Background"),
             QStringLiteral("sRGBColor:{70,30,30,100}")),
        leaf(QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground"), true),
        leaf(QStringLiteral("Colors.GlobalTracks.ContentBar_BG"), kContentBar),
        leaf(QStringLiteral("AssetSets:Windows:Main Arrange:Global Tracks:Buttons:plus:On"), kPlusOn),
    };
    const PlistArray palette{
        leaf(QStringLiteral("Colors.Regions.01.BaseHue"), QStringLiteral("sRGBColor:{0,255,0,100}")),
        leaf(QStringLiteral("Colors.Regions.Values.baseSaturation"), qint64(55)),
        leaf(QStringLiteral("Colors.Regions.Values.brightnessDiff"), qint64(9)),
    };
    // Both stereo panner leaves carry the same value, so the useSharedPanner?audio flag is what
    // sets audio and instrument tracks apart.
    const PlistArray mixer{
        leaf(QStringLiteral("Colors.Mixer.ChannelStrip_BG"), kStripBackground),
        leaf(QStringLiteral("AudioPlugin.pannerKnobFillColor"), QStringLiteral("sRGBColor:{240,90,30,100}")),
        leaf(QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Pan:Knob:knob background"),
             kPanKnobBackground),
        leaf(kInsertButton + QLatin1String("On"), kInsertOn),
        leaf(kInsertButton + QLatin1String("Off"), kInsertOff),
        leaf(kInsertButton + QLatin1String("Symbols"), QStringLiteral("sRGBColor:{250,240,210,100}")),
        leaf(QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Input Output:Instrument insert "
                            "Button Elements:On"),
             kInstrumentOn),
        leaf(QStringLiteral("Colors.Mixer.ChannelStrip_LevelIndicatorLinearOutput.gradient.[0].color"),
             QStringLiteral("sRGBColor:{0,160,255,100}")),
        leaf(QStringLiteral("SVGImages/mixer_fader"), QStringLiteral("flat")),
        leaf(QStringLiteral("SVGImages/mixer_stereo_panner?audio"), QStringLiteral("flat")),
        leaf(QStringLiteral("SVGImages/mixer_stereo_panner?instrument"), QStringLiteral("flat")),
        leaf(QStringLiteral("AudioPlugin.useSharedPanner?audio"), true),
    };
    const PlistArray toolbar{
        leaf(QStringLiteral("AssetSets:Windows:Transport:Buttons:Inner Icons"), kForwardGlyph),
        leaf(QStringLiteral("ControlBar.Metronome.onNormalGlyph"),
             QStringLiteral("sRGBColor:{255,128,0,100}")),
        leaf(QStringLiteral("ControlBar.CountIn.onNormalGlyph"), QStringLiteral("sRGBColor:{0,128,255,100}")),
        leaf(QStringLiteral("ControlBar.LCD.dimTextColor"), QStringLiteral("sRGBColor:{90,100,110,100}")),
    };

    // The two opacities differ, as do the two black flags and the two workspace colours, so
    // swapping horizontal with vertical or bright with dark changes the result.
    const PlistDict grid{
        {QStringLiteral("TracksBackgroundMode"), PlistValue(qint64(0))},
        {QStringLiteral("TracksBackgroundCustomBrightness"), PlistValue(0.25)},
        {QStringLiteral("TracksGridHorizontalOpacity"), PlistValue(0.4)},
        {QStringLiteral("TracksGridVerticalOpacity"), PlistValue(0.2)},
        {QStringLiteral("TracksGridAutomatic"), PlistValue(false)},
        {QStringLiteral("TracksGridHorizontalBlack"), PlistValue(false)},
        {QStringLiteral("TracksGridVerticalBlack"), PlistValue(true)},
        {QStringLiteral("arrangeWorkspaceBrightColor"), PlistValue(kWorkspaceBright)},
        {QStringLiteral("arrangeWorkspaceDarkColor"), PlistValue(kWorkspaceDark)},
    };
    // A group's number is its position in this array, so "Reverbs" stays first and is number 1
    // with or without the others.
    PlistArray groups{
        group("6C1F0B7E-2D43-4C8A-9E51-0A7B3C2D1E01", "Reverbs", 0, {"AUReverb2", "ChromaVerb"},
              {{"onColor", "sRGBColor:{200,60,60,100}"},
               {"offColor", "sRGBColor:{90,30,30,100}"},
               {"onTextColor", "sRGBColor:{255,240,240,100}"},
               {"offTextColor", "sRGBColor:{180,150,150,100}"},
               {"dimTextColor", "sRGBColor:{120,100,100,100}"},
               {"onIconColor", "sRGBColor:{255,255,200,100}"},
               {"offIconColor", "sRGBColor:{140,140,110,100}"}}),
    };
    // Keep this order: "Unused" takes number 2, which makes "Dynamics" 3 and "Delays" 4.
    if (!fewerGroups) {
        groups.append(group("6C1F0B7E-2D43-4C8A-9E51-0A7B3C2D1E02", "Unused", 1, {}, {}));
        groups.append(group("6C1F0B7E-2D43-4C8A-9E51-0A7B3C2D1E03", "Dynamics", 2,
                            {"Compressor", "ChromaVerb"}, {{"onColor", "sRGBColor:{40,200,220,100}"}}));
        groups.append(group("6C1F0B7E-2D43-4C8A-9E51-0A7B3C2D1E04", "Delays", 0, {"TapeDelay"},
                            {{"onTextColor", "sRGBColor:{250,220,120,100}"},
                             {"offTextColor", "sRGBColor:{160,140,80,100}"},
                             {"dimTextColor", "sRGBColor:{110,100,60,100}"}}));
    }
    // Built without leaf because their content sits under trackGridSettings and pluginGroups, not
    // colorNameRef. Their paths begin with "Asset Sets", with a space, unlike the "AssetSets" of
    // the colour leaves.
    const PlistArray assetSets{
        PlistValue(PlistDict{
            {QStringLiteral("keyPaths"), PlistValue(PlistArray{PlistValue("Asset Sets:Track Grids")})},
            {QStringLiteral("trackGridSettings"), PlistValue(grid)}}),
        PlistValue(PlistDict{
            {QStringLiteral("keyPaths"), PlistValue(PlistArray{PlistValue("Asset Sets:PluginGroups")})},
            {QStringLiteral("pluginGroups"), PlistValue(groups)}}),
    };

    return PlistDict{
        {QStringLiteral("children"), PlistValue(PlistArray{section(arrange), section(palette), section(mixer),
                                                           section(toolbar), section(assetSets)})},
        {QStringLiteral("Version"), PlistValue(QStringLiteral("5.19"))}};
}

QString writeApplyFixtureTheme(const QString &folder, bool fewerGroups, const QString &fileName)
{
    // Pass the folder without a trailing slash, as one is added here.
    const QString path = folder + QLatin1Char('/') + fileName;
    const std::optional<QByteArray> bytes =
        crypto::gzipCompress(json::serialize(PlistValue(applyFixtureTheme(fewerGroups))));
    // When compression fails the write is not attempted.
    if (!bytes || !atomicfile::write(path, *bytes))
        return QString();
    return path;
}

} // namespace testsupport
