// The built bundle carries every image its code asks for: the panner, knob and fader names for
// every track type, selection and shared flag, the two prepared fader scales and the surround and
// send knob images; each loads through the colour store's own image lookup, and those three
// families each in colours of their own.

#include "bitmaphelpers.h"
#include "hostkit/objects.h"
#include "themeutility.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <set>

namespace {

using rt::operator""_sel;

const QString kBundle = QStringLiteral(TINTORA_HELPER_BUNDLE);

// Every name the bundle's code can ask for, over all track types it tells apart and a few it does not.
std::set<QString> askedNames()
{
    std::set<QString> names{QStringLiteral("FaderScale"), QStringLiteral("LongFaderScale")};
    for (const char *image : {"mixer_panner_surround_bg", "mixer_sendvolume_bg", "mixer_sendvolume_knob"}) {
        names.insert(QLatin1String(image));
        names.insert(QLatin1String(image) + QStringLiteral("_sel"));
    }
    for (const int type : {-1, 0, 1, 2, 3, 4, 5, 7, 8, 100}) {
        for (const bool selected : {false, true}) {
            for (const bool shared : {false, true}) {
                for (const auto name : {&bundle::getmixerPannerStereo, &bundle::getmixerPannerPointer,
                                        &bundle::getmixerPannerKnob, &bundle::getFaderImage}) {
                    if (const QString n = name(selected, type, shared); !n.isEmpty())
                        names.insert(n);
                }
            }
        }
    }
    return names;
}

TEST(BundleImagesTest, everyAskedImageIsAResourceOfTheBuiltBundle)
{
    const std::set<QString> names = askedNames();
    // three panner families and the faders, each also selected, the scales, and the surround
    // panner's and send knobs' images, each also selected
    EXPECT_EQ(names.size(), 4u * 14u + 2u + 6u);
    const QDir resources(kBundle + QStringLiteral("/Contents/Resources"));
    for (const QString &name : names)
        EXPECT_TRUE(QFileInfo::exists(resources.filePath(name + QStringLiteral(".png")))) << qPrintable(name);
}

TEST(BundleImagesTest, everyAskedImageLoadsThroughTheColourStore)
{
    hk::ensureRegistered();
    ASSERT_TRUE(rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "bundleWithPath:"_sel, hk::str(kBundle)));
    for (const QString &name : askedNames()) {
        const hk::Obj image = ThemeUtility::shared().getImage(name, 0, 0);
        ASSERT_TRUE(image) << qPrintable(name);
        const rt::Size size = rt::send<rt::Size>(image, "size"_sel);
        EXPECT_GT(size.width, 0) << qPrintable(name);
        EXPECT_GT(size.height, 0) << qPrintable(name);
    }
    const rt::Size scale =
        rt::send<rt::Size>(ThemeUtility::shared().getImage(QStringLiteral("FaderScale"), 0, 0), "size"_sel);
    EXPECT_EQ(scale.width, 134);
    EXPECT_EQ(scale.height, 398);
    const rt::Size longScale = rt::send<rt::Size>(
        ThemeUtility::shared().getImage(QStringLiteral("LongFaderScale"), 0, 0), "size"_sel);
    EXPECT_EQ(longScale.width, 134);
    EXPECT_EQ(longScale.height, 598);
}

TEST(BundleImagesTest, surroundAndSendImages_eachInItsOwnColour)
{
    hk::ensureRegistered();
    ASSERT_TRUE(rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "bundleWithPath:"_sel, hk::str(kBundle)));
    std::set<QRgb> seen;
    for (const char *image : {"mixer_panner_surround_bg", "mixer_sendvolume_bg", "mixer_sendvolume_knob"}) {
        for (const char *suffix : {"", "_sel"}) {
            const QString name = QLatin1String(image) + QLatin1String(suffix);
            const QImage pixels(QDir(kBundle + QStringLiteral("/Contents/Resources"))
                                    .filePath(name + QStringLiteral(".png")));
            ASSERT_FALSE(pixels.isNull()) << qPrintable(name);
            seen.insert(pixels.pixel(pixels.width() / 2, pixels.height() / 2));
        }
    }
    EXPECT_EQ(seen.size(), 6u);
    // None shares the panner and fader images' face colour.
    const QImage panner(QDir(kBundle + QStringLiteral("/Contents/Resources"))
                            .filePath(QStringLiteral("mixer_panner_knob.png")));
    EXPECT_EQ(seen.count(panner.pixel(panner.width() / 2, panner.height() / 2)), 0u);
}

} // namespace
