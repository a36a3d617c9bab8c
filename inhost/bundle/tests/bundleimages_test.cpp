// The built bundle carries every image its code asks for: the panner, knob and fader names for
// every track type, selection and shared flag, and the two prepared fader scales; each loads
// through the colour store's own image lookup.

#include "bitmaphelpers.h"
#include "hostkit/objects.h"
#include "themeutility.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>

namespace {

using rt::operator""_sel;

const QString kBundle = QStringLiteral(TINTORA_HELPER_BUNDLE);

// Every name the bundle's code can ask for, over all track types it tells apart and a few it does not.
std::set<QString> askedNames()
{
    std::set<QString> names{QStringLiteral("FaderScale"), QStringLiteral("LongFaderScale")};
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
    EXPECT_EQ(names.size(), 4u * 14u + 2u); // three panner families and the faders, each also selected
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

} // namespace
