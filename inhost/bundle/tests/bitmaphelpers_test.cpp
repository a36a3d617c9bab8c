// The drawing helpers: mixer image names, a node's track type, a layer by name, one pixel read.

#include "bitmaphelpers.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using rt::operator""_sel;
using namespace bundle;

// One call and the name it must give. The helpers share a signature, so a plain function pointer
// lets one loop run them all.
struct NameCase
{
    QString (*method)(bool, int, bool);
    bool selected;
    int type;
    bool shared;
    const char *expected;
};

TEST(BitmapHelpersTest, imageNames)
{
    // The track type comes before the "_sel" suffix, as in "mixer_panner_knob_stereo_out_sel".
    // With type -1 the stereo background keeps its name but has no type part. The shared flag goes
    // with an empty fader name, while the panner pointer still gets its name with the flag set.
    const NameCase cases[] = {
        {getFaderImage, false, Audio, true, ""},
        {getFaderImage, false, 5, false, ""},
        {getFaderImage, true, Master, false, "mixer_fader_master_sel"},
        {getFaderImage, false, Folder, false, "mixer_fader_folder"},
        {getmixerPannerPointer, false, Master, false, "mixer_panner_pointer"},
        {getmixerPannerPointer, true, Aux, true, "mixer_panner_pointer_sel"},
        {getmixerPannerKnob, true, StereoOut, false, "mixer_panner_knob_stereo_out_sel"},
        {getmixerPannerStereo, false, Instrument, false, "mixer_panner_stereo_bg_instrument"},
        {getmixerPannerStereo, true, -1, false, "mixer_panner_stereo_bg_sel"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(c.method(c.selected, c.type, c.shared).toStdString(), std::string(c.expected));
}

struct PixelCase
{
    const char *name;
    std::vector<std::uint8_t> bytes;
    unsigned format;
    bool hasAlpha;
    std::array<int, 4> expected;
};

TEST(BitmapHelpersTest, pixelReads)
{
    // Premultiplied channels are scaled by 255 / alpha and rounded: 64 * 255 / 128 = 127.5 gives
    // 128, and 32 gives 63.75, so 64. A channel above its alpha is capped: 200 * 255 / 100 = 510
    // gives 255. Zero alpha gives four zeros, and without alpha the fourth byte (9) is ignored and
    // 255 reported.
    const PixelCase cases[] = {
        {"premultiplied", {64, 32, 0, 128}, 0, true, {128, 64, 0, 128}},
        {"alphaFirst", {255, 10, 20, 30}, AlphaFirst, true, {10, 20, 30, 255}},
        {"nonPremultiplied", {64, 32, 0, 128}, AlphaNonpremultiplied, true, {64, 32, 0, 128}},
        {"transparent", {64, 32, 7, 0}, 0, true, {0, 0, 0, 0}},
        {"channelAboveAlpha", {200, 10, 0, 100}, 0, true, {255, 26, 0, 100}},
        {"noAlpha", {1, 2, 3, 9}, 0, false, {1, 2, 3, 255}},
    };
    for (const PixelCase &c : cases) {
        std::uint8_t out[4];
        colorAt(0, 0, out, c.bytes.data(), c.format, 4, 32, c.hasAlpha);
        EXPECT_EQ((std::array<int, 4>{out[0], out[1], out[2], out[3]}), c.expected) << c.name;
    }
}

TEST(BitmapHelpersTest, lastPackedPixelReadsNothingBeyond)
{
    // A 2 x 1 bitmap of 3-byte pixels ending exactly at a page that cannot be read.
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages, because protection applies to whole pages: the first holds the pixels, the second
    // becomes the barrier.
    auto *base = static_cast<std::uint8_t *>(
        mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    // A read past the bitmap now faults and ends the test process, instead of quietly returning a
    // neighbouring byte.
    ASSERT_EQ(mprotect(base + page, size_t(page), PROT_NONE), 0);
    // Two pixels of 3 bytes take the last 6 bytes of the readable page. Pixel 1 starts at offset
    // 3, so loading four bytes for it would touch the protected page.
    std::uint8_t *pixels = base + page - 6;
    const std::uint8_t row[6] = {1, 2, 3, 4, 5, 6};
    std::copy(row, row + 6, pixels);
    std::uint8_t out[4];
    colorAt(1, 0, out, pixels, 0, 6, 24, false);
    EXPECT_EQ((std::array<int, 4>{out[0], out[1], out[2], out[3]}), (std::array<int, 4>{4, 5, 6, 255}));
    munmap(base, size_t(2 * page));
}

// A small mixer: strips with a parent chain, a data source answering typeOfStrip:.
hk::Obj nodeName(rt::Id self, rt::Sel)
{
    return hk::Obj(rt::associatedObject(self, "name"_sel.key()));
}
hk::Obj nodeParent(rt::Id self, rt::Sel)
{
    return hk::Obj(rt::associatedObject(self, "parent"_sel.key()));
}
hk::Obj nodeChildren(rt::Id self, rt::Sel)
{
    const hk::Obj children = rt::associatedObject(self, "children"_sel.key());
    // A node without stored children answers an empty array, not null.
    return children ? children : hk::array();
}
hk::Obj nodeSelf(rt::Id self, rt::Sel)
{
    // A strip is its own controller and data source, so both messages lead back to the object that
    // answers typeOfStrip:.
    return hk::Obj(self);
}
hk::Obj nodeRepresented(rt::Id, rt::Sel)
{
    return hk::str("strip 4");
}
qint64 typeOfStrip(rt::Id, rt::Sel, rt::Id)
{
    // The same answer for whatever item is asked about, so a Folder result cannot come from here.
    return Aux;
}

hk::Obj makeNode(const char *cls, const char *name, rt::Id parent, std::vector<hk::Obj> children = {})
{
    const hk::Obj node = rt::createInstance(rt::lookUpClass(cls));
    // The association must retain, since the temporary string is released at the end of this
    // statement.
    rt::setAssociatedObject(node, "name"_sel.key(), hk::str(name).get(), rt::AssociationPolicy::Retain);
    // The parent is not retained, so the caller must keep it alive as long as the node is used.
    rt::setAssociatedObject(node, "parent"_sel.key(), parent, rt::AssociationPolicy::Assign);
    rt::setAssociatedObject(node, "children"_sel.key(), hk::array(children).get(),
                            rt::AssociationPolicy::Retain);
    return node;
}

TEST(BitmapHelpersTest, trackTypeOfANode)
{
    hk::ensureRegistered();
    rt::ClassBuilder("MANode", "NSObject")
        .method(rt::def<&nodeName>("name"))
        .method(rt::def<&nodeParent>("parent"))
        .method(rt::def<&nodeChildren>("childrenArray"))
        .registerClass();
    // Inherits the name, parent and children methods, so MANode has to be registered first.
    rt::ClassBuilder("MAStripNode", "MANode")
        .method(rt::def<&nodeSelf>("controller"))
        .method(rt::def<&nodeSelf>("dataSource"))
        .method(rt::def<&nodeRepresented>("representedObject"))
        .method(rt::def<&typeOfStrip>("typeOfStrip:"))
        .registerClass();
    const hk::Obj strip = makeNode("MAStripNode", "strip", nullptr);
    const hk::Obj knob = makeNode("MANode", "knob", strip);
    // Differs from the first strip only in its "disclosure" child, which must outweigh the Aux its
    // data source reports.
    const hk::Obj folder =
        makeNode("MAStripNode", "strip", nullptr, {makeNode("MANode", "disclosure", nullptr)});
    const hk::Obj loose = makeNode("MANode", "knob", nullptr);
    // The knob answers none of the strip methods itself; its type has to come through its parent.
    EXPECT_EQ(getTrackType(knob), Aux);
    EXPECT_EQ(getTrackType(strip), Aux);
    EXPECT_EQ(getTrackType(folder), Folder);
    EXPECT_EQ(getTrackType(loose), NoStrip);
    EXPECT_EQ(getNodeWithName(hk::array({strip, knob}), QStringLiteral("knob")).get(), knob.get());
    EXPECT_FALSE(getNodeWithName(hk::array({strip}), QStringLiteral("fader")));
}

} // namespace

namespace {

TEST(BitmapHelpersTest, sublayerByName)
{
    hk::ensureRegistered();
    const auto layer = [](const char *name) {
        const hk::Obj l = rt::send<hk::Obj>(rt::lookUpClass("CALayer"), "layer"_sel);
        rt::send(l, "setName:"_sel, hk::str(name));
        return l;
    };
    const hk::Obj root = layer("root");
    // Two sublayers share a name so that the lookup has to show which one wins: the one added
    // first.
    const hk::Obj first = layer("fill");
    const hk::Obj second = layer("fill");
    const hk::Obj grandchild = layer("grid");
    rt::send(root, "addSublayer:"_sel, first);
    rt::send(root, "addSublayer:"_sel, second);
    rt::send(first, "addSublayer:"_sel, grandchild);
    EXPECT_EQ(sublayerWithName(root, QStringLiteral("fill")).get(), first.get());
    EXPECT_FALSE(sublayerWithName(root, QStringLiteral("grid"))); // direct sublayers only
    EXPECT_FALSE(sublayerWithName(nullptr, QStringLiteral("fill")));
}

} // namespace
