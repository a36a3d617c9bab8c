// The fixture theme applied end to end to generated hosts of four versions: what lands in the
// asset lists and PluginHelper.plist, a second apply with fewer groups and the restore of "Default".
#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"
#include "colorizethemehelper.h"
#include "common/hexstring.h"
#include "common/hostparts.h"
#include "common/hostversion.h"
#include "control/hostprocess.h"
#include "coreconstants.h"
#include "foundation/bundle.h"
#include "foundation/json.h"
#include "hostcatalogue.h"
#include "hostcontrol/controlclient.h"
#include "hostfiles.h"
#include "imagefile.h"
#include "imagetestsupport.h"
#include "testsupport/applyfixture.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/hostversionnames.h"
#include "testsupport/modalresponder.h"

#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using applyfixture::startGeneratedHost;

namespace {

testing::AssertionResult applyFixture(bool fewerGroups = false)
{
    const QString theme =
        testsupport::writeApplyFixtureTheme(Utility::sharedInstance().getThemeFolderPath(), fewerGroups);
    EXPECT_FALSE(theme.isEmpty());
    const ApplyOutcome outcome = applyfixture::apply(QLatin1String(testsupport::applyfixture::kFileName));
    if (!outcome.result)
        return testing::AssertionFailure() << outcome.result.error().toStdString();
    return testing::AssertionSuccess();
}

} // namespace

// The application's own values (names of its custom images) are no colours: with force they land
// in the host's asset lists all the same.
TEST(ApplyEndToEnd, programSuppliedImageNamesLandInTheAssetLists)
{
    Utility &u = startGeneratedHost("12.0.1");
    ASSERT_TRUE(applyFixture());
    const PlistDict written = u.GetAssetDictionary().value_or(PlistDict());
    const PlistValue mapping =
        ColorizeThemeHelper::sharedInstance().referenceImageCollection().value("customImageDataMapping");
    ASSERT_EQ(mapping.toDict().size(), 18);
    int landed = 0;
    for (const auto &[keyPath, value] : mapping.toDict()) {
        // The MAGUI part is not written from code 17 on.
        if (keyPath.startsWith(QLatin1String("MAGUI.")))
            continue;
        SCOPED_TRACE(keyPath.toStdString());
        EXPECT_EQ(u.objectAtKeyPath(keyPath, written), std::optional<PlistValue>(value));
        ++landed;
    }
    EXPECT_EQ(landed, 17);
}

namespace {

struct Change
{
    QString file, keyPath, oldValue, newValue;
    bool operator<(const Change &o) const { return std::tie(file, keyPath) < std::tie(o.file, o.keyPath); }
    bool operator==(const Change &o) const = default;
};

QString text(const PlistValue &v)
{
    if (v.isNull())
        return QStringLiteral("-");
    if (v.isString())
        return v.toString();
    return QString::fromUtf8(json::serialize(v));
}

// Every leaf that differs between two property lists, by key path ("." between map keys, "[n]"
// for list elements); a map or list that appears or goes is one change of its own.
void diff(const QString &file, const QString &keyPath, const PlistValue &a, const PlistValue &b,
          std::vector<Change> &out)
{
    const auto join = [&](const QString &k) {
        return keyPath.isEmpty() ? k : keyPath + "." + k;
    };
    if (a.isDict() && b.isDict()) {
        QStringList keys = a.toDict().keys();
        for (const QString &k : b.toDict().keys())
            if (!keys.contains(k))
                keys.append(k);
        for (const QString &k : keys)
            diff(file, join(k), a.toDict().value(k), b.toDict().value(k), out);
    } else if (a.isArray() && b.isArray() && a.toArray().size() == b.toArray().size()) {
        for (qsizetype i = 0; i < a.toArray().size(); ++i)
            diff(file, join(QStringLiteral("[%1]").arg(i)), a.toArray().at(i), b.toArray().at(i), out);
    } else if (!(a == b)) {
        out.push_back({file, keyPath, text(a), text(b)});
    }
}

// The asset lists and PluginHelper.plist, by a name that does not depend on where the host is.
// Before the first apply the bundle's settings are the application's default copy, from which every
// apply writes them.
std::map<QString, PlistValue> readLists(bool before)
{
    Utility &u = Utility::sharedInstance();
    std::map<QString, PlistValue> lists;
    const QStringList paths = u.logicFrameworkAssetPlistPaths();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path =
            before && i == core::kPluginHelper ? u.backupAssetPlistPaths().value(i) : paths[i];
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        lists[QFileInfo(paths[i]).fileName()] = PlistValue(readPlist(path));
    }
    return lists;
}

std::vector<Change> changes(const std::map<QString, PlistValue> &before,
                            const std::map<QString, PlistValue> &after)
{
    std::vector<Change> out;
    for (const auto &[file, value] : after)
        diff(file, {}, before.count(file) ? before.at(file) : PlistValue(PlistDict()), value, out);
    std::sort(out.begin(), out.end());
    return out;
}

// The reviewed list for one host version: lines "version<TAB>file<TAB>key path<TAB>old<TAB>new".
std::vector<Change> golden(const QString &version)
{
    std::vector<Change> out;
    QFile f(QStringLiteral(TINTORA_APPLY_GOLDEN));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).chopped(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 5 && fields[0] == version)
            out.push_back({fields[1], fields[2], fields[3], fields[4]});
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string listing(const QString &version, const std::vector<Change> &list)
{
    std::string s;
    for (const Change &c : list)
        s += QStringList{version, c.file, c.keyPath, c.oldValue, c.newValue}.join(u'\t').toStdString() + "\n";
    return s;
}

// Every file of the host bundle.
std::map<QString, QByteArray> shippedFiles()
{
    std::map<QString, QByteArray> files;
    QDirIterator it(Utility::sharedInstance().logicProApplicationPath(),
                    QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files[f.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }
    return files;
}

// The first colour rendition of each name in a catalogue (the default appearance's), in sRGB.
std::map<QString, Color> catalogueColours(const QString &path)
{
    std::map<QString, Color> colours;
    std::unique_ptr<AssetStorage> storage = AssetStorage::open(path, assetcatalog::Mode::ReadOnly);
    std::unique_ptr<AssetTree> tree =
        storage ? storage->openTree(QStringLiteral("RENDITIONS"), assetcatalog::Mode::ReadOnly) : nullptr;
    if (!tree)
        return colours;
    for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next()) {
        const auto f = rendition::read(it.value(), it.valueSize());
        if (!f || f->kind != rendition::kColorKind || f->components.size() != 4 || colours.count(f->name))
            continue;
        const Color c{f->components[0], f->components[1], f->components[2], f->components[3]};
        colours[f->name] = *f->colorSpace == rendition::kDisplayP3 ? hostcatalogue::fromDisplayP3(c) : c;
    }
    return colours;
}

::testing::AssertionResult sameColour(const Color &actual, const char *expected, double alpha)
{
    const Color e = *HexString::fromString(QLatin1String(expected), true);
    const double d = std::max({std::abs(actual.r - e.r), std::abs(actual.g - e.g), std::abs(actual.b - e.b)});
    if (d <= 1.5 / 255 && std::abs(actual.a - alpha) <= 0.001)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.r * 255 << "," << actual.g * 255 << ","
                                         << actual.b * 255 << " alpha " << actual.a;
}

// How many opaque pixels of any page of the image hold the colour (within one step), as the
// recolouring stores a theme colour: read as calibrated RGB, written in sRGB.
int pixelsOfBytes(const QByteArray &bytes, const char *colour)
{
    const auto file = imagefile::decode(bytes);
    if (!file)
        return -1;
    const Color e = *HexString::fromString(QLatin1String(colour), true);
    const QColor want = imagetest::stored(e.r, e.g, e.b);
    int n = 0;
    for (const imagefile::Frame &frame : file->frames) {
        const QImage image = frame.image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (p.alpha() == 255 && std::abs(p.red() - want.red()) <= 1 &&
                    std::abs(p.green() - want.green()) <= 1 && std::abs(p.blue() - want.blue()) <= 1)
                    ++n;
            }
    }
    return n;
}

int pixelsOf(const QString &path, const char *colour)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? pixelsOfBytes(f.readAll(), colour) : -1;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<QImage> pagesOf(const QByteArray &bytes)
{
    std::vector<QImage> pages;
    if (const auto file = imagefile::decode(bytes))
        for (const imagefile::Frame &frame : file->frames)
            pages.push_back(frame.image.convertToFormat(QImage::Format_RGBA8888));
    return pages;
}

bool near(const QColor &p, const QColor &want, int margin)
{
    return std::abs(p.red() - want.red()) <= margin && std::abs(p.green() - want.green()) <= margin &&
           std::abs(p.blue() - want.blue()) <= margin;
}

// One image probed at known pixels: where the source image (the host's shipped file, a group
// image's template or the application's reference copy) holds exactly the source colour the
// host's vocabulary declares, the written image must hold the theme colour (within one step, as
// the recolouring stores it); on each page, a pixel far from every source colour the theme
// changes there must be left as it was.
struct PixelProbe
{
    QString written;
    QByteArray source;
    QColor sourceColour;
    const char *themeColour;
    std::vector<QColor> changed; // every source colour of the image the theme recolours
};

void probePixels(const PixelProbe &p)
{
    const std::vector<QImage> before = pagesOf(p.source), after = pagesOf(bytesOf(p.written));
    ASSERT_FALSE(before.empty()) << "the source image does not decode";
    ASSERT_EQ(after.size(), before.size()) << "the written image does not decode as the source's pages";
    const Color e = *HexString::fromString(QLatin1String(p.themeColour), true);
    const QColor want = imagetest::stored(e.r, e.g, e.b);
    int probed = 0, kept = 0, wrong = 0;
    QString firstWrong;
    const auto farFromChanged = [&](const QColor &c) {
        return std::none_of(p.changed.begin(), p.changed.end(),
                            [&](const QColor &s) { return near(c, s, 40); });
    };
    for (size_t page = 0; page < before.size(); ++page) {
        ASSERT_EQ(after[page].size(), before[page].size()) << "page " << page;
        // The first opaque pixel far from every changed source colour, else the first clear one.
        std::optional<QPoint> opaque, clear;
        for (int y = 0; y < before[page].height(); ++y)
            for (int x = 0; x < before[page].width(); ++x) {
                const QColor was = before[page].pixelColor(x, y), is = after[page].pixelColor(x, y);
                if (was.alpha() == 0) {
                    if (!clear)
                        clear = QPoint(x, y);
                    continue;
                }
                if (was.alpha() == 255 && near(was, p.sourceColour, 0)) {
                    ++probed;
                    if (is.alpha() == 255 && near(is, want, 1))
                        continue;
                    if (wrong++ == 0)
                        firstWrong = QStringLiteral("page %1 at %2,%3 holds %4,%5,%6 alpha %7")
                                         .arg(page)
                                         .arg(x)
                                         .arg(y)
                                         .arg(is.red())
                                         .arg(is.green())
                                         .arg(is.blue())
                                         .arg(is.alpha());
                } else if (!opaque && was.alpha() == 255 && farFromChanged(was)) {
                    opaque = QPoint(x, y);
                }
            }
        if (const std::optional<QPoint> at = opaque ? opaque : clear) {
            ++kept;
            const QColor was = before[page].pixelColor(*at), is = after[page].pixelColor(*at);
            EXPECT_EQ(is.alpha(), was.alpha()) << "page " << page << " at " << at->x() << "," << at->y();
            if (was.alpha() != 0) {
                EXPECT_EQ(is.rgb(), was.rgb()) << "page " << page << " at " << at->x() << "," << at->y();
            }
        }
    }
    EXPECT_GT(probed, 0) << "the source image holds no pixel of the source colour";
    EXPECT_EQ(wrong, 0) << "of " << probed << " source pixels, first " << firstWrong.toStdString();
    EXPECT_GT(kept, 0) << "the source image holds no pixel the theme leaves alone";
}

class ApplyEndToEndOnHost : public testing::TestWithParam<const char *>
{
};

} // namespace

// One host install per version carries the whole story: the first apply against the reviewed
// list, a second apply with fewer groups, then "Default".
TEST_P(ApplyEndToEndOnHost, theFixtureThemeChangesWhatTheReviewedListSaysAndDefaultUndoesIt)
{
    const QString version = QLatin1String(GetParam());
    Utility &u = startGeneratedHost(version);
    const auto shipped = shippedFiles();
    const auto before = readLists(true);
    ASSERT_TRUE(applyFixture());
    const std::vector<Change> actual = changes(before, readLists(false));
    if (qEnvironmentVariableIsSet("TINTORA_DUMP_APPLY_CHANGES"))
        std::fprintf(stderr, "%s", listing(version, actual).c_str());
    EXPECT_EQ(listing(version, actual), listing(version, golden(version)));

    const bool mixer = hostparts::existsIn(core::kMAMixer, u.getLogicProversion());
    const QString folder = QDir::cleanPath(*u.GetResourceImagePathForName(mixer ? "MAMixer:" : "MAGUI:"));

    // Catalogues (from 10.7.0): the track header is nearly transparent (the track colour is the
    // strip background); dark mode puts the dark colour into the bright slot, the content bar into
    // the workspace slot.
    namespace fx = testsupport::applyfixture;
    const int code = u.getLogicProversion();
    if (code >= hostversion::k10_7_0) {
        const auto car = catalogueColours(u.logicProFrameworkPaths()[core::kMAResources] + "/Assets.car");
        ASSERT_TRUE(car.count("Colors/TrackHeader/Background"));
        EXPECT_TRUE(sameColour(car.at("Colors/TrackHeader/Background"), "sRGBColor:{70,30,30,100}", 0.01));
        EXPECT_TRUE(sameColour(car.at("Colors/ArrangeWorkspaceColor"), fx::kContentBar, 1));
        EXPECT_TRUE(sameColour(car.at("Colors/ArrangeWorkspaceBrightColor"), fx::kWorkspaceDark, 1));
    }
    // Images carry the theme's colours where the host's had none of them: recoloured ones, the
    // group images, and the two whose source colours come from reference copies of older hosts.
    const auto image = [&](const QString &name) {
        return u.GetResourceImagePathForName(name).value_or(QString());
    };
    struct Probe
    {
        QString path;
        const char *colour;
    };
    std::vector<Probe> probes{{image("transport_button_glyph_forward.tif"), fx::kForwardGlyph},
                              {folder + "/mixer_insert_audio_1.tif", "sRGBColor:{200,60,60,100}"}};
    if (mixer) {
        probes.push_back({image("MAMixer:mixer_pan_knob.tif"), fx::kPanKnobBackground});
        probes.push_back({folder + "/mixer_insert_audio_3.tif", "sRGBColor:{40,200,220,100}"});
        probes.push_back({folder + "/mixer_insert_audio_3@2x.tif", "sRGBColor:{0,255,0,100}"});
    }
    if (code >= hostversion::k11_0_0)
        probes.push_back({image("globaltracks_plus.png"), fx::kPlusOn}); // from Images/11.0
    else if (code >= hostversion::k10_7_8)
        probes.push_back({image("mixer_insert_instrument.tif"), fx::kInstrumentOn}); // from Images/10.7.8
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.path.toStdString() + " " + p.colour);
        ASSERT_FALSE(p.path.isEmpty());
        EXPECT_EQ(shipped.count(p.path) ? pixelsOfBytes(shipped.at(p.path), p.colour) : 0, 0);
        EXPECT_GT(pixelsOf(p.path, p.colour), 0);
    }

    // The same images at known pixels. Source colours as the host's vocabulary declares them for
    // the image (hosts from 10.7.0 name their own); group images come from the insert template
    // of their style, two of the recoloured images from the application's reference copies.
    {
        const bool v107 = code >= hostversion::k10_7_0;
        const auto colour = [&](QColor old, QColor from107) {
            return v107 ? from107 : old;
        };
        const QColor glyph = colour({230, 231, 234}, {233, 234, 237});
        const QColor insertSymbols = colour({230, 239, 236}, {233, 242, 239});
        const QColor insertOn = colour({46, 136, 241}, {49, 139, 244});
        const QColor insertOff = colour({63, 62, 67}, {66, 65, 70});
        const std::vector<QColor> insert{insertSymbols, insertOn, insertOff};
        const auto shippedBytes = [&](const QString &path) {
            const QString clean = QDir::cleanPath(path);
            return shipped.count(clean) ? shipped.at(clean) : QByteArray();
        };
        const QString referenceCopies = Bundle::main().resourcePath() + QLatin1String("/Images/");
        // Group images: style 0 recolours the insert template's own colours; a styled group (from
        // 10.7.0) fills its template's on and off marker colours.
        const QString groupTemplate =
            mixer ? "MAMixer:mixer_insert_audio_custom.tif" : "mixer_insert_audio.tif";
        const QColor onMarker(103, 255, 127), offMarker(102, 255, 127);
        std::vector<QColor> markers{onMarker, offMarker};
        markers.insert(markers.end(), insert.begin(), insert.end());
        std::vector<PixelProbe> pixelProbes{
            {image("transport_button_glyph_forward.tif"),
             shippedBytes(image("transport_button_glyph_forward.tif")),
             glyph,
             fx::kForwardGlyph,
             {glyph}},
            {folder + "/mixer_insert_audio_1.tif", shippedBytes(image(groupTemplate)), insertOn,
             "sRGBColor:{200,60,60,100}", insert},
        };
        if (mixer) {
            // The knob blends shades near its source colours: a pixel left alone is far from all of them.
            pixelProbes.push_back({image("MAMixer:mixer_pan_knob.tif"),
                                   shippedBytes(image("MAMixer:mixer_pan_knob.tif")),
                                   QColor(62, 61, 66),
                                   fx::kPanKnobBackground,
                                   {QColor(62, 61, 66), QColor(72, 75, 100), QColor(241, 237, 235),
                                    QColor(17, 26, 23), QColor(26, 28, 27)}});
            pixelProbes.push_back({folder + "/mixer_insert_audio_3.tif",
                                   shippedBytes(image("MAMixer:mixer_insert_audio_dot.tif")), onMarker,
                                   "sRGBColor:{40,200,220,100}", markers});
            // Group 3 has no off colour: its off parts turn green.
            pixelProbes.push_back({folder + "/mixer_insert_audio_3@2x.tif",
                                   shippedBytes(image("MAMixer:mixer_insert_audio_dot@2x.tif")), offMarker,
                                   "sRGBColor:{0,255,0,100}", markers});
        }
        const std::vector<QColor> plus{QColor(39, 133, 241), QColor(70, 62, 65), QColor(235, 239, 244)};
        if (code >= hostversion::k11_0_0) {
            pixelProbes.push_back({image("globaltracks_plus.png"),
                                   bytesOf(referenceCopies + "11.0/globaltracks_plus.png"),
                                   QColor(39, 133, 241), fx::kPlusOn, plus});
        } else if (code >= hostversion::k10_7_8) {
            pixelProbes.push_back({image("mixer_insert_instrument.tif"),
                                   bytesOf(referenceCopies + "10.7.8/mixer_insert_instrument.tif"),
                                   QColor(95, 207, 98),
                                   fx::kInstrumentOn,
                                   {QColor(95, 207, 98)}});
        }
        for (const PixelProbe &p : pixelProbes) {
            SCOPED_TRACE(p.written.toStdString() + " " + p.themeColour);
            probePixels(p);
        }
    }

    // The stand-in host, started on the themed installation, draws in the theme's colours; in dark
    // mode its workspace is the theme's dark colour (from the bright slot, mode "1").
    {
        HostProcess host(u.logicProApplicationPath());
        ASSERT_TRUE(host.start()) << host.standardError().toStdString();
        const auto render = [&](const char *window) {
            const auto reply =
                host.request(QStringLiteral("render"), {{QStringLiteral("window"), window}}, 120000);
            EXPECT_TRUE(reply && reply->value(QStringLiteral("ok")).toBool()) << window;
            return reply ? controlclient::imageOf(*reply) : QImage();
        };
        // Window images hold the title bar above the content; probes are given in the content.
        const auto contentPixel = [](const QImage &window, int x, int y, int contentHeight) {
            const QColor p = window.pixelColor(x, window.height() - contentHeight + y);
            return Color{p.redF(), p.greenF(), p.blueF(), 1.0};
        };
        const QImage arrange = render("arrange");
        ASSERT_FALSE(arrange.isNull());
        EXPECT_TRUE(sameColour(contentPixel(arrange, 100, 56, 560), fx::kGradientTop, 1))
            << "header gradient top";
        EXPECT_TRUE(sameColour(contentPixel(arrange, 223, 44, 560), fx::kContentBar, 1)) << "content bar";
        if (code >= hostversion::k10_7_0) {
            EXPECT_TRUE(sameColour(contentPixel(arrange, 900, 500, 560), fx::kWorkspaceDark, 1))
                << "workspace";
        }
        const QImage mixerWindow = render("mixer");
        ASSERT_FALSE(mixerWindow.isNull());
        EXPECT_TRUE(sameColour(contentPixel(mixerWindow, 82, 270, 520), fx::kStripBackground, 1))
            << "a strip";
        EXPECT_TRUE(host.quit());
    }

    // Fewer groups: groups 3 and 4 leave no image, set or entry; "ChromaVerb" goes back to group 1.
    ASSERT_TRUE(applyFixture(true));
    QStringList groupImages;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (QRegularExpression(QStringLiteral("^mixer_insert_audio_\\d+(@2x)?\\.tif$"))
                .match(name)
                .hasMatch())
            groupImages.append(name);
    EXPECT_EQ(groupImages.join(' ').toStdString(), "mixer_insert_audio_1.tif mixer_insert_audio_1@2x.tif");
    const PlistDict lists = u.GetAssetDictionary().value_or(PlistDict());
    const auto buttons =
        u.objectAtKeyPath(mixer ? "MAMixer.AssetSets.Buttons" : "MAGUI.AssetSets.Buttons", lists);
    ASSERT_TRUE(buttons);
    QStringList sets;
    for (const QString &k : buttons->toDict().keys())
        if (k.startsWith(QLatin1String("AudioPlugIn_")))
            sets.append(k);
    EXPECT_EQ(sets.join(' ').toStdString(), "AudioPlugIn_1");
    const PlistDict map =
        readPlist(u.logicFrameworkAssetPlistPaths()[core::kPluginHelper]).value("PluginGroupMapV2").toDict();
    EXPECT_EQ(map.keys().join(' ').toStdString(), "AUReverb2 ChromaVerb");
    EXPECT_EQ(map.value("ChromaVerb").toDict().value("image"), PlistValue("AudioPlugIn_1"));

    // "Default" puts back every shipped file as it was, and leaves no other file behind.
    const ApplyOutcome restore = applyfixture::apply("Default.qorvt");
    ASSERT_TRUE(restore.result) << restore.result.error().toStdString();
    const auto restored = shippedFiles();
    for (const auto &[path, bytes] : shipped) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(restored.count(path));
        EXPECT_TRUE(restored.at(path) == bytes);
    }
    // Nothing the applies made is left behind, the group images included.
    for (const auto &[path, bytes] : restored)
        EXPECT_TRUE(shipped.count(path)) << "left behind: " << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(GeneratedHosts, ApplyEndToEndOnHost,
                         testing::Values("12.0.1", "10.8.1", "10.7.7", "10.6.3"),
                         testsupport::hostVersionCaseName);

namespace {

// Every file of a host installation by its path inside the installation.
std::map<QString, QByteArray> filesBelow(const QString &root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files[f.fileName().mid(root.size())] =
            f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }
    return files;
}

class RestoreAfterGroups : public testing::TestWithParam<const char *>
{
};

} // namespace

// A theme with plug-in groups applied, then "Default": the host is, byte for byte and file for file,
// a fresh installation of its version. The restore on its own (the restore panel's and the repair's)
// removes the group images too.
TEST_P(RestoreAfterGroups, defaultAfterAGroupedTheme_leavesTheHostAsAFreshInstallation)
{
    const QString version = QLatin1String(GetParam());
    Utility &u = startGeneratedHost(version);
    const QString fresh =
        standardpaths::applications() + "/fresh/" + hostinstaller::defaultBundleName(version);
    ASSERT_TRUE(hostinstaller::install(version, QFileInfo(fresh).absolutePath()));
    const auto shipped = filesBelow(fresh);
    ASSERT_FALSE(shipped.empty());

    const auto groupImages = [&] {
        QStringList names;
        for (const auto &[path, bytes] : filesBelow(u.logicProApplicationPath()))
            if (hostfiles::isPluginGroupImageName(QFileInfo(path).fileName()))
                names.append(QFileInfo(path).fileName());
        return names;
    };
    ASSERT_TRUE(applyFixture());
    ASSERT_FALSE(groupImages().isEmpty());
    ASSERT_TRUE(u.RestoreLogicState());
    EXPECT_TRUE(groupImages().isEmpty());

    ASSERT_TRUE(applyFixture());
    ASSERT_TRUE(applyfixture::apply("Default.qorvt").result);
    const auto restored = filesBelow(u.logicProApplicationPath());
    for (const auto &[path, bytes] : shipped) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(restored.count(path)) << "missing";
        EXPECT_TRUE(restored.at(path) == bytes) << "differs";
    }
    for (const auto &[path, bytes] : restored)
        EXPECT_TRUE(shipped.count(path)) << "left behind: " << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(GeneratedHosts, RestoreAfterGroups, testing::Values("12.0.1", "10.7.5"),
                         testsupport::hostVersionCaseName);

// A theme with more plug-in groups than the cap (each may add two images to the host) is refused
// with a message saying why, before anything is written: the host keeps every file as it was.
TEST(ApplyEndToEnd, aThemeWithMoreGroupsThanTheCap_isRefusedAndNothingIsWritten)
{
    Utility &u = startGeneratedHost("12.0.1");
    PlistDict theme = testsupport::applyFixtureTheme();
    PlistArray sections = theme.value("children").toArray();
    PlistDict assetSets = sections.at(sections.size() - 1).toDict();
    PlistArray leaves = assetSets.value("children").toArray();
    PlistDict groupsLeaf = leaves.at(leaves.size() - 1).toDict();
    PlistArray groups = groupsLeaf.value("pluginGroups").toArray();
    ASSERT_FALSE(groups.isEmpty());
    while (groups.size() <= ColorizeThemeHelper::kMaxPluginGroups) {
        PlistDict g = groups.at(0).toDict();
        g.insert("id", PlistValue(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
        groups.append(PlistValue(g));
    }
    groupsLeaf.insert("pluginGroups", PlistValue(groups));
    leaves[leaves.size() - 1] = PlistValue(groupsLeaf);
    assetSets.insert("children", PlistValue(leaves));
    sections[sections.size() - 1] = PlistValue(assetSets);
    theme.insert("children", PlistValue(sections));
    ASSERT_TRUE(NSTreeNodeUtility::writeDictionary(theme, u.getThemeFolderPath() + "/Crowded.qorvt"));

    const auto before = applyfixture::snapshot();
    int completions = 0;
    std::optional<ApplyOutcome> outcome;
    ColorizeThemeHelper::sharedInstance().ApplyTheme("Crowded.qorvt", [&](ApplyOutcome o) {
        ++completions;
        outcome = std::move(o);
    });
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->hostChanged);
    ASSERT_FALSE(outcome->result);
    EXPECT_EQ(
        outcome->result.error(),
        QStringLiteral("The theme \"Crowded\" has 257 plug-in groups; Tintora applies themes with at most "
                       "256. Remove some of its groups, then colorize again."));
    EXPECT_TRUE(applyfixture::snapshot() == before);
}
