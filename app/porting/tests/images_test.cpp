/*
 * Checks how theme colours reach image files on disk, working on real files in a scratch bundle. A
 * test writes its tables, which also resets the shared helper, then puts live, backup and
 * reference images in place, calls the helper and decodes the live file again. Distinct fill
 * colours tell the outcomes apart: untouched, restored from the backup, or recoloured from the
 * reference. The bridge stands in for the editor window in the template step, and other tests
 * cover the gradient drawing, the choice of tables by host version and the pixel copy.
 */
#include "editorbridge.h"
#include "imagetestsupport.h"
#include "testsupport/portingfixture.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// Serves both as the colour a node looks for in the reference image and as the default theme
// value, so a node whose target is also kSource counts as unchanged.
const QString kSource = QStringLiteral("sRGBColor:{10,20,30,100}");
const QString kTarget = QStringLiteral("sRGBColor:{200,100,50,100}");
// The channels of kSource as a plain fill colour. The two must stay equal, or the reference pixels
// no longer match what the nodes ask to replace.
const QColor kSourceColor(10, 20, 30);

// Two by two pixels are enough where a test looks at the first pixel only; pass a size where
// geometry matters.
QByteArray png(QColor color, QSize size = {2, 2})
{
    return encode(imagefile::Type::Png, {filled(size, color)});
}

// Makes the parent folders first, since QFile does not create them. The ASSERT leaves only this
// helper, so a test runs on after a failed open with the failure recorded. The bytes are flushed
// when f closes at the end of the scope.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives empty bytes and records no failure here.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes the file afresh, so it sees what was written to disk and not an image held in memory.
// The file must decode to at least one frame.
QColor firstPixel(const QString &path)
{
    return pixel(decode(read(path)).frames.front().image, 0, 0);
}

// A recorded 10.8.1 host, a scratch application bundle with the given tables, and a fresh helper.
class Images : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_resources = useScratchBundle();
        startWithHost(QStringLiteral("10.8.1"));
    }
    // Writes each table as a plist named after its first element, then drops the shared helper so
    // that the next sharedInstance() starts from these files. Call it before taking a reference to
    // the helper.
    void tables(const std::vector<std::pair<QString, PlistValue>> &files)
    {
        for (const auto &[name, value] : files)
            EXPECT_TRUE(
                plist::writeFile(m_resources + QLatin1Char('/') + name + QLatin1String(".plist"), value));
        ColorizeThemeHelper::resetSharedInstanceForTesting();
    }
    // Reference images sit in the 10.7 folder although the fixture's host is 10.8.1. Live and
    // backup paths are instead resolved by Utility for the running host.
    QString reference(const QString &name) { return m_resources + QStringLiteral("/Images/10.7/") + name; }
    QString live(const QString &name)
    {
        return Utility::sharedInstance().GetResourceImagePathForName(name).value();
    }
    QString backup(const QString &name)
    {
        return Utility::sharedInstance().GetBackupImagePathForName(name).value();
    }

    QString m_resources;
};

// Records requests, renders each template as one colour and completes at once.
class RecordingBridge final : public EditorBridge
{
public:
    // The dictionary is keyed by template path, and each entry lists under imageCollection the
    // images drawn from that template. The 5x5 picture deliberately differs from the reference
    // size, so a test can tell that the writing step resized it. Completion runs before this
    // returns, which lets callers check their flag straight after the call.
    void collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                std::function<void()> completion) override
    {
        requests.push_back(svgCollections);
        for (const auto &[path, entry] : svgCollections) {
            for (const PlistValue &name : entry.toDict().value(QStringLiteral("imageCollection")).toArray())
                ColorizeThemeHelper::sharedInstance().writeSVGNSImage(name.toString(),
                                                                      filled({5, 5}, Qt::red), path);
        }
        completion();
    }
    std::vector<PlistDict> requests;
};

} // namespace

// Walks one image after another through the choices of updateImage: leave alone, restore the
// backup, or recolour the reference. The steps share files and run in order, so plain.png is
// restored first, then recoloured, and at the end given a reference that cannot be read.
TEST_F(Images, updateImageDecisions)
{
    tables({{"ReferenceImageCollection",
             PlistValue(PlistDict{{"sub.png", PlistValue("marker.png")}, {"none.png", PlistValue("")}})},
            {"specialBlendImageCollection", PlistValue(PlistArray{PlistValue("marker.png")})},
            {"SVGImages", PlistValue(PlistDict{{"svg.png", PlistValue("Panel")}})}});
    const QString custom = QStringLiteral("mute_button_segmented_matte_active_sm.tif");
    // Live files start white and backups black, while a recoloured file is neither. White
    // afterwards means the file was left alone, black means the backup came back.
    for (const QString name : {"plain.png", "sub.png", "svg.png", "none.png", "missing.png"}) {
        put(live(name), png(Qt::white));
        put(backup(name), png(Qt::black));
    }
    QFile::remove(live(QStringLiteral("missing.png")));
    put(reference(QStringLiteral("plain.png")), png(kSourceColor));
    put(reference(QStringLiteral("svg.png")), png(kSourceColor));
    put(reference(QStringLiteral("missing.png")), png(kSourceColor));
    // Only marker.png gets a reference; sub.png has none of its own, so a recoloured sub.png must
    // have come through the substitute table.
    put(reference(QStringLiteral("marker.png")), png(QColor(100, 100, 0)));
    put(reference(custom), encode(imagefile::Type::Tiff, {filled({2, 2}, kSourceColor)}));
    put(backup(custom), encode(imagefile::Type::Tiff, {filled({2, 2}, Qt::black)}));

    // The key path is "K." plus the image name, matching the keys of defaults below. Comparing the
    // node's colour with that default decides whether the image counts as changed; sub.png,
    // none.png and missing.png have no default at all.
    const auto nodes = [&](const QString &image, const QString &colour, const QString &type = QString()) {
        return VTNodeList{node(image, kSource, colour, type, QStringLiteral("K.") + image)};
    };
    const PlistDict defaults{{"K.plain.png", PlistValue(kSource)},
                             {"K.svg.png", PlistValue(kSource)},
                             {"K." + custom, PlistValue(kSource)}};
    const PlistDict svgValues{{"Panel", PlistValue("dark")}};
    const auto &h = ColorizeThemeHelper::sharedInstance();
    const auto update = [&](const QString &name, const VTNodeList &n, bool force = false) {
        h.updateImage(name, n, defaults, live(name), backup(name), svgValues, nullptr, {}, force);
    };
    // Theme channels are read as calibrated and converted to sRGB before they are stored, so the
    // expected bytes come from stored() and not directly from 200, 100, 50.
    const QColor recoloured = stored(200 / 255.0, 100 / 255.0, 50 / 255.0);

    update(QStringLiteral("plain.png"),
           nodes(QStringLiteral("plain.png"), kSource)); // unchanged: backup back
    EXPECT_EQ(firstPixel(live(QStringLiteral("plain.png"))), QColor(Qt::black));
    update(QStringLiteral("plain.png"), nodes(QStringLiteral("plain.png"), kTarget));
    EXPECT_EQ(firstPixel(live(QStringLiteral("plain.png"))), recoloured);

    QFile::remove(live(custom)); // a program-supplied image is made even without a live file
    update(custom, nodes(custom, kSource));
    // Recoloured (not the black backup): the theme colour, read as calibrated, stored in sRGB.
    EXPECT_EQ(firstPixel(live(custom)), stored(10 / 255.0, 20 / 255.0, 30 / 255.0));

    // With the live file gone, a changed colour alone does not create it; only the forced call
    // that follows does.
    update(QStringLiteral("missing.png"), nodes(QStringLiteral("missing.png"), kTarget));
    EXPECT_FALSE(QFileInfo::exists(live(QStringLiteral("missing.png"))));
    update(QStringLiteral("missing.png"), nodes(QStringLiteral("missing.png"), kTarget), true);
    EXPECT_EQ(firstPixel(live(QStringLiteral("missing.png"))), recoloured);

    // The substitute's copy and marker flag: (100,100,0) becomes the "on" colour times 0.9.
    update(QStringLiteral("sub.png"), nodes(QStringLiteral("sub.png"), kTarget, QStringLiteral("on")));
    EXPECT_EQ(firstPixel(live(QStringLiteral("sub.png"))),
              stored(200 / 255.0 * 0.9, 100 / 255.0 * 0.9, 50 / 255.0 * 0.9));
    update(QStringLiteral("none.png"), nodes(QStringLiteral("none.png"), kTarget)); // empty substitute
    EXPECT_EQ(firstPixel(live(QStringLiteral("none.png"))), QColor(Qt::white));

    // An SVG value other than "default": neither backup nor recolouring; the template step owns it.
    update(QStringLiteral("svg.png"), nodes(QStringLiteral("svg.png"), kSource));
    EXPECT_EQ(firstPixel(live(QStringLiteral("svg.png"))), QColor(Qt::white));

    // A reference that does not decode leaves the live file as it was.
    put(reference(QStringLiteral("plain.png")), QByteArray("broken"));
    put(live(QStringLiteral("plain.png")), png(Qt::white));
    update(QStringLiteral("plain.png"), nodes(QStringLiteral("plain.png"), kTarget));
    EXPECT_EQ(firstPixel(live(QStringLiteral("plain.png"))), QColor(Qt::white));
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also be found.
    EXPECT_TRUE(QDir(QFileInfo(live(QStringLiteral("plain.png"))).path())
                    .entryList(QDir::Files | QDir::Hidden)
                    .filter(QStringLiteral(".tmp"))
                    .isEmpty());
}

// The string gives x 2, y 3, width 40, height 12 and the angle 90, so the rectangle covers columns
// 2 to 41 and column 22 lies in its middle.
TEST_F(Images, gradientIsDrawnInItsRoundedRectangle)
{
    tables({});
    VTNodeList nodes;
    const char *colours[] = {"sRGBColor:{255,0,0,100}", "sRGBColor:{0,255,0,100}", "sRGBColor:{0,0,255,100}",
                             "sRGBColor:{255,255,255,100}", "sRGBColor:{0,0,0,100}"};
    // The number in brackets in the key path ties each colour to its place. Colour 3, white, ends
    // the gradient at the top; colour 4, black, is not the top stop.
    for (int i = 0; i < 5; ++i)
        nodes.push_back(node(QStringLiteral("g.png"), kSource, QLatin1String(colours[i]), QString(),
                             QStringLiteral("Grad.gradient.[%1].color").arg(i)));
    const QByteArray bytes = png(QColor(9, 9, 9), {48, 20});
    const auto out = ColorizeThemeHelper::sharedInstance().applyGradientTransformation(
        bytes, nodes, QStringLiteral("2 3 40 12 90 4"), nullptr, {});
    const QImage image = decode(out.value()).frames.front().image;
    // Bottom-left origin: the rectangle spans rows 3..14 from the bottom, i.e. 5..16 from the top.
    const auto fromBottom = [&](int x, int y) {
        return pixel(image, x, 19 - y);
    };
    EXPECT_EQ(fromBottom(0, 0).alpha(), 0);         // outside: cleared
    EXPECT_EQ(fromBottom(45, 8).alpha(), 0);        // right of the rectangle
    EXPECT_EQ(fromBottom(2, 3).alpha(), 0);         // the rounded corner
    EXPECT_EQ(fromBottom(22, 3), stored(1, 0, 0));  // 90 degrees: colour 0 at the bottom
    EXPECT_EQ(fromBottom(22, 14), stored(1, 1, 1)); // colour 3 at the top
    // Halfway up, the colour lies between stop 1, green, and stop 2, blue. Summing both channels
    // accepts any mix of the two without fixing the exact interpolation.
    const QColor middle = fromBottom(22, 9);
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_GT(middle.blue() + middle.green(), 200);
}

// The table lists g.png as a gradient, but the nodes supply only stop 0. The live file must then
// equal the backup byte for byte, neither staying white nor being drawn with one colour.
TEST_F(Images, gradientWithoutStopColoursGetsTheBackup)
{
    tables({{"gradientImageCollection10_7", PlistValue(PlistDict{{"g.png", PlistValue("0 0 2 2 90 0")}})}});
    put(live(QStringLiteral("g.png")), png(Qt::white));
    put(backup(QStringLiteral("g.png")), png(Qt::black));
    put(reference(QStringLiteral("g.png")), png(kSourceColor));
    const VTNodeList onlyOne{
        node(QStringLiteral("g.png"), kSource, kTarget, QString(), QStringLiteral("G.gradient.[0].color"))};
    ColorizeThemeHelper::sharedInstance().updateGradientImages(onlyOne, PlistDict(), nullptr, {});
    EXPECT_EQ(read(live(QStringLiteral("g.png"))), read(backup(QStringLiteral("g.png"))));
}

// A key path is a template folder, an optional "#" file and an optional "?" query that is carried
// over to the result. The value picks the variant: "dark" is used because its file exists, "light"
// has none and becomes "default". Values holding path parts, "#" or "?" also become "default".
TEST_F(Images, templatePathsStayInTheTemplatesFolder)
{
    const QString base = m_resources + QStringLiteral("/WindowTabViewResources/");
    // Only the dark variants are written here, so the expected default paths show that the
    // fallback is returned without its file having to exist.
    put(base + QStringLiteral("Panel/dark/knob.html"), "x");
    put(base + QStringLiteral("Panel/dark.html"), "x");
    struct Case
    {
        const char *keyPath;
        // No value at all selects the default variant, just as an unknown one does.
        std::optional<QString> value;
        const char *expected;
    } cases[] = {
        {"Panel#knob?size=2", QStringLiteral("dark"), "Panel/dark/knob.html?size=2"},
        {"Panel#knob?size=2", QStringLiteral("light"), "Panel/default/knob.html?size=2"},
        {"Panel", QStringLiteral("dark"), "Panel/dark.html"},
        {"Panel", QStringLiteral("light"), "Panel/default.html"},
        {"Panel", std::nullopt, "Panel/default.html"},
        {"Panel#knob", QStringLiteral("../../dark"), "Panel/default/knob.html"},
        {"Panel", QStringLiteral("dark#x"), "Panel/default.html"},
        {"Panel", QStringLiteral("dark?x=1"), "Panel/default.html"},
        {"Panel", QStringLiteral("/etc/passwd"), "Panel/default.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorizeThemeHelper::svgTemplatePath(base, QLatin1String(c.keyPath), c.value),
                  base + QLatin1String(c.expected))
            << c.keyPath << " " << c.value.value_or("-").toStdString();
    // Here the key path itself leads out of the folder, so there is no default to fall back to and
    // the result is empty.
    EXPECT_EQ(ColorizeThemeHelper::svgTemplatePath(base, QStringLiteral("../x"), QStringLiteral("dark")),
              QString());
}

// Both images name the Panel template, so the bridge must receive one request with one entry
// listing both names, not one per image.
TEST_F(Images, svgImagesShareATemplateAndAreWrittenAtReferenceSize)
{
    tables({{"SVGImages",
             PlistValue(PlistDict{{"a.png", PlistValue("Panel")}, {"b.png", PlistValue("Panel")}})}});
    for (const QString name : {"a.png", "b.png"}) {
        put(live(name), png(Qt::white));
        put(backup(name), png(Qt::black));
        put(reference(name), png(kSourceColor, {3, 4}));
    }
    const ImageNodeMap imageNodes{{QStringLiteral("a.png"), {}}, {QStringLiteral("b.png"), {}}};
    const PlistDict values{{"Panel", PlistValue("dark")}};
    bool completed = false;
    ColorizeThemeHelper::sharedInstance().applyTransformationToSVGImages(PlistDict(), values, imageNodes,
                                                                         [&] { completed = true; });
    EXPECT_TRUE(completed); // no editor window: at once, nothing rendered
    EXPECT_EQ(firstPixel(live(QStringLiteral("a.png"))), QColor(Qt::white));

    RecordingBridge bridge;
    std::optional<EditorBridge::Registration> registration;
    // The bridge is reachable only while the registration lives. It is declared after the bridge,
    // so even an early exit from the test ends the registration first.
    registration.emplace(bridge);
    completed = false;
    ColorizeThemeHelper::sharedInstance().applyTransformationToSVGImages(PlistDict(), values, imageNodes,
                                                                         [&] { completed = true; });
    registration.reset();
    EXPECT_TRUE(completed);
    ASSERT_EQ(bridge.requests.size(), 1u);
    ASSERT_EQ(bridge.requests[0].size(), 1);
    const PlistDict entry = bridge.requests[0].begin()->second.toDict();
    EXPECT_EQ(entry.value(QStringLiteral("imageCollection")).toArray(),
              (PlistArray{PlistValue("a.png"), PlistValue("b.png")}));
    // The bridge drew 5x5, but the reference is 3x4, and the written file must have the
    // reference's size.
    const QImage written = decode(read(live(QStringLiteral("b.png")))).frames.front().image;
    EXPECT_EQ(written.size(), QSize(3, 4));
    EXPECT_EQ(pixel(written, 0, 0), QColor(Qt::red));
}

// Host 10.8.1 takes the tables with the 10_7 suffix, while 10.6.2 takes the plain gradient table
// and finds no multilayer images.
TEST_F(Images, tablesFollowTheHostVersionCode)
{
    tables({{"gradientImageCollection", PlistValue(PlistDict{{"old.png", PlistValue("")}})},
            {"gradientImageCollection10_7", PlistValue(PlistDict{{"new.png", PlistValue("")}})},
            {"MultilayerImages_10_7", PlistValue(PlistArray{PlistValue("layers.tif")})}});
    EXPECT_TRUE(
        ColorizeThemeHelper::sharedInstance().gradientImageCollection().contains(QStringLiteral("new.png")));
    EXPECT_EQ(ColorizeThemeHelper::sharedInstance().multilayerImageCollection(), QStringList{"layers.tif"});
    startWithHost(QStringLiteral("10.6.2"));
    // The helper already answered for 10.8.1; without this reset the checks below could see the
    // tables of the earlier host.
    ColorizeThemeHelper::resetSharedInstanceForTesting();
    EXPECT_TRUE(
        ColorizeThemeHelper::sharedInstance().gradientImageCollection().contains(QStringLiteral("old.png")));
    EXPECT_TRUE(ColorizeThemeHelper::sharedInstance().multilayerImageCollection().isEmpty());
}

// Black, black, red, green becomes red, green, red, green: the half is shifted over, not mirrored.
// Checking the second frame shows that the copy is not limited to the first.
TEST_F(Images, rightHalfIsCopiedToTheLeft)
{
    QImage image = filled({4, 1}, Qt::black);
    image.setPixelColor(2, 0, Qt::red);
    image.setPixelColor(3, 0, Qt::green);
    const QString path = m_resources + QStringLiteral("/half.tif");
    put(path, encode(imagefile::Type::Tiff, {image, image}));
    ColorizeThemeHelper::CopyImageRightHalfPixelToLeftHalf(path);
    const imagefile::File file = decode(read(path));
    ASSERT_EQ(file.frames.size(), 2u);
    EXPECT_EQ(pixel(file.frames[1].image, 0, 0), QColor(Qt::red));
    EXPECT_EQ(pixel(file.frames[1].image, 1, 0), QColor(Qt::green));
}
