/*
 * Installs the host for an old and a new release and checks the image files on disk against the
 * list generated from the vocabulary: folder, page count, size, a transparent corner and the exact
 * source colours. Pictures are reduced to sets of colours, so the checks ask whether a colour
 * occurs, not where it is drawn. A second test paints one button image in memory and shows that
 * its colour changes between codes 16 and 17. The first test writes to the applications folder;
 * the second installs nothing.
 */
#include "common/hexstring.h"
#include "common/hostversion.h"
#include "foundation/standardpaths.h"
#include "hostinstaller.h"
#include "imagepainter/hostimagewriter.h"
#include "vocabulary/generatedresources.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

// Turns a place number and a release code into the folder that holds the images. A part other than
// 1, 3 or 4 falls through to MAResources. Part 3 at code 24 gives MAMixer's Resources/Base.lproj,
// at code 25 Resources itself.
QString imagesFolder(const QString &app, int part, int code)
{
    const char *fw = part == 1   ? "MAGUI"
                     : part == 3 ? "MAMixer"
                     : part == 4 ? "MAGenerativeInstrumentsUI"
                                 : "MAResources";
    QString folder =
        app + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources").arg(QLatin1String(fw));
    if (part == 1 || (part == 3 && code < 25))
        folder += QStringLiteral("/Base.lproj");
    return folder;
}

// The pages of a TIFF file as plain RGBA images, read with libtiff itself.
std::vector<QImage> tiffPages(const QString &path)
{
    std::vector<QImage> pages;
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    // A file that cannot be opened gives an empty vector, which the caller sees as a wrong page
    // count.
    if (!tiff)
        return pages;
    // TIFFOpen has already read the first directory, so the body runs before the first
    // TIFFReadDirectory, which returns 0 after the last page and ends the loop.
    do {
        uint32_t w = 0, h = 0;
        uint16_t spp = 0, bps = 0, extraCount = 0;
        uint16_t *extra = nullptr;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        EXPECT_EQ(spp, 4);
        EXPECT_EQ(bps, 8);
        // With straight alpha a half-transparent pixel still holds its exact source colour, which
        // the later comparison depends on. The count is tested first, so extra is read only when
        // libtiff has set it.
        EXPECT_TRUE(extraCount == 1 && extra[0] == EXTRASAMPLE_UNASSALPHA)
            << "straight, not premultiplied alpha";
        QImage image(int(w), int(h), QImage::Format_RGBA8888);
        // Four samples of 8 bits have the same byte order as Format_RGBA8888, so a row can be
        // decoded straight into the scan line.
        for (uint32_t y = 0; y < h; ++y)
            TIFFReadScanline(tiff, image.scanLine(int(y)), y, 0);
        pages.push_back(image);
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

QSet<QRgb> colorsOf(const QImage &image)
{
    QSet<QRgb> set;
    // TIFF pages and loaded PNGs can differ in pixel format; one common format makes their colours
    // comparable.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        for (int x = 0; x < rgba.width(); ++x)
            set.insert(rgba.pixelColor(x, y).rgba());
    }
    return set;
}

// Rounds each component to the nearest byte: 0.5 gives 127.5 and so 128. The image must hold
// exactly this colour, as the lookup in the set has no tolerance.
QRgb expected(const Color &c)
{
    auto b = [](double v) {
        return int(std::lround(v * 255));
    };
    return qRgba(b(c.r), b(c.g), b(c.b), b(c.a));
}

TEST(HostImages, everyImageIsARealPictureCarryingItsSourceColours)
{
    const Vocabulary &v = Vocabulary::builtIn();
    for (const char *version : {"10.6.3", "12.0.1"}) {
        SCOPED_TRACE(version);
        const int code = hostversion::codeForVersion(QString::fromLatin1(version));
        // The two releases have different default bundle names, so the second installation stands
        // beside the first.
        const hostinstaller::Result r =
            hostinstaller::install(QString::fromLatin1(version), standardpaths::applications());
        ASSERT_TRUE(r) << r.error.toStdString();
        const std::vector<generated::HostImage> images = generated::hostImages(v, code);
        EXPECT_GT(images.size(), 40u);
        int twoPageTiffs = 0, layered = 0, withMarkers = 0;
        for (const generated::HostImage &image : images) {
            SCOPED_TRACE(image.name.toStdString());
            const QString path =
                imagesFolder(r.bundlePath, image.part, code) + QLatin1Char('/') + image.fileName;
            ASSERT_TRUE(QFile::exists(path));
            QImage first;
            QSet<QRgb> present;
            if (image.fileName.endsWith(QLatin1String(".tif"))) {
                // pages at 1x then 2x, each as many layers as the picture has
                const std::vector<QImage> pages = tiffPages(path);
                ASSERT_EQ(int(pages.size()), image.pages * image.layers);
                if (image.pages == 2) {
                    ++twoPageTiffs;
                    // With 2 pages and 3 layers the file has 6 directories: 0 to 2 at 1x and 3 to
                    // 5 at 2x. The index equal to the layer count is therefore the first picture
                    // at 2x.
                    EXPECT_EQ(pages[size_t(image.layers)].size(), image.size * 2);
                }
                first = pages.front();
                // A source colour may lie on any one of the layers, so their colours are united
                // before the check. Only the 1x pages are searched.
                for (int layer = 0; layer < image.layers; ++layer)
                    present.unite(colorsOf(pages[size_t(layer)]));
                layered += image.layers > 1 ? 1 : 0;
            } else {
                ASSERT_TRUE(first.load(path, "PNG"));
                present = colorsOf(first);
            }
            EXPECT_EQ(first.size(), image.size);
            EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0) << "a transparent row the recolouring must skip";
            if (image.markers) {
                ++withMarkers;
                const QColor bottom = first.pixelColor(0, first.height() - 1);
                EXPECT_NE(std::find(hostimagewriter::markerColors().begin(),
                                    hostimagewriter::markerColors().end(), bottom),
                          hostimagewriter::markerColors().end());
            }
            for (const Color &c : image.colors)
                EXPECT_TRUE(present.contains(expected(c)))
                    << qPrintable(HexString::toStringValue(c).value_or(QString()));
        }
        // These lower bounds show that the loop really met such images; without them a list
        // lacking them would pass.
        EXPECT_GT(twoPageTiffs, 10);
        EXPECT_GT(withMarkers, 0);
        EXPECT_EQ(layered > 0, code >= 17) << "multi-layer images exist from 10.7.0";

        // The images the application adds are not shipped.
        int custom = 0;
        for (const Picture &p : v.pictures()) {
            if (!p.custom)
                continue;
            ++custom;
            // A name with neither prefix belongs to MAResources. The file name is what follows the
            // last colon, so "MAGUI:a.tif" gives "a.tif", and a name without a colon stays whole.
            const int part = p.name.startsWith(QLatin1String("MAGUI:"))     ? 1
                             : p.name.startsWith(QLatin1String("MAMixer:")) ? 3
                                                                            : 0;
            const QString file = p.name.section(QLatin1Char(':'), -1);
            EXPECT_FALSE(QFile::exists(imagesFolder(r.bundlePath, part, code) + QLatin1Char('/') + file))
                << p.name.toStdString();
        }
        EXPECT_EQ(custom, 36);
    }
}

// Codes 16 and 17 lie on either side of the change, so each colour must be present at one and
// absent at the other.
TEST(HostImages, sourceColoursFollowTheHostRelease)
{
    // The mute button's node names one colour for older hosts and another from 10.7.0.
    const Vocabulary &v = Vocabulary::builtIn();
    const VocabularyNode *mute = v.nodeForKeyPath(
        QStringLiteral("AssetSets:Windows:Main/Arrange:Tracks:TrackState:MuteBackground:On"));
    ASSERT_TRUE(mute);
    QString older, newer;
    // Both entries concern one file: the prefix marks the newer colour, while the generated list
    // uses the bare name at either code.
    for (const auto &[name, color] : mute->imageCollection) {
        if (name == QLatin1String("mute_button_segmented_matte_sm.tif"))
            older = color;
        if (name == QLatin1String("LOGIC10_7:mute_button_segmented_matte_sm.tif"))
            newer = color;
    }
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());
    auto colorsAt = [&](int code) {
        for (const generated::HostImage &image : generated::hostImages(v, code)) {
            if (image.name == QLatin1String("mute_button_segmented_matte_sm.tif"))
                return colorsOf(hostimagewriter::paint(image.colors, image.size));
        }
        // An image missing from the list gives an empty set, so the checks for a present colour
        // fail.
        return QSet<QRgb>();
    };
    const QRgb olderRgb = expected(*HexString::fromString(older, true));
    const QRgb newerRgb = expected(*HexString::fromString(newer, true));
    EXPECT_TRUE(colorsAt(16).contains(olderRgb));
    EXPECT_FALSE(colorsAt(16).contains(newerRgb));
    EXPECT_TRUE(colorsAt(17).contains(newerRgb));
    EXPECT_FALSE(colorsAt(17).contains(olderRgb));
}

} // namespace
