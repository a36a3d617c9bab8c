// The 11.1 build's own forms of base categories, on small host classes of the test's own: the
// legend's text fields, the plug-in slot buttons' images, and the rows and options that ask the
// selected-theme gate again.

#include "buildtables.h"
#include "bundlefixture.h"
#include "categories11_1.h"
#include "hostform.h"
#include "hostkit/colors.h"
#include "loaderclass.h"
#include "mixercolouring.h"
#include "themeutility.h"

#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;
using hk::Obj;

// Exercises rows of the 11.1 build by sending messages to small fake classes registered under the
// host's own class names. registerFakeHost defines those classes, registers the replacing methods
// and installs two of the rows, once per process because classes and swaps outlast a single test.
// Before each test the fixture rewrites the theme and the plug-in settings and makes ThemeUtility
// load them again. The tests then read associated objects, layer colours or the swap log to learn
// whether the replacement or the host's own method decided the result.
const char kPathKey = 0;
// Associated objects are told apart by the address of their key, so these equal zeros still serve
// as separate keys.
const char kPlugInKey = 0;
const char kTintKey = 0;
// Counts calls that reach the host's own viewDidMoveToWindow, to show that the replacing method
// passes the message on.
int g_hostMoves = 0;

// A plug-in slot button: its asset set, on, and the plug-in it holds.
rt::Id buttonPath(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kPathKey);
}
std::int64_t buttonState(rt::Id, rt::Sel)
{
    return 1;
}
rt::Id buttonPlugIn(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kPlugInKey);
}
// The host's image: an object that remembers the colour it was tinted with.
rt::Id hostImage(rt::Id, rt::Sel, std::int64_t)
{
    // One shared object for all calls, so an image that was left alone can be recognised by its
    // pointer.
    static const Obj image = rt::createInstance(rt::lookUpClass("FakeImage"));
    return image.get();
}
Obj imageWithColor(rt::Id, rt::Sel, rt::Id colour)
{
    // A new object for each tint, so the shared host image never carries a colour. The association
    // retains the colour, which keeps it alive as long as the image.
    const Obj tinted = rt::createInstance(rt::lookUpClass("FakeImage"));
    rt::setAssociatedObject(tinted.get(), &kTintKey, colour, rt::AssociationPolicy::Retain);
    return tinted;
}
std::int64_t plugInCode(rt::Id, rt::Sel)
{
    return 7;
}
std::int64_t plugInManufacturer(rt::Id, rt::Sel)
{
    // The top bit of the 32 is set, so the value stays positive (2882400001) only because the
    // return type is 64 bits wide.
    return 0xABCDEF01;
}
void hostDidMoveToWindow(rt::Id, rt::Sel)
{
    ++g_hostMoves;
}

void registerFakeHost()
{
    // A class name can be registered only once in a process, while SetUp calls this before every
    // test.
    static rt::OnceToken token;
    rt::once(token, [] {
        hk::ensureRegistered();
        static const rt::MethodDefinition imageMethods[] = {rt::def<&imageWithColor>("imageWithColor:")};
        rt::ClassBuilder("FakeImage", "NSObject").methods(imageMethods).registerClass();
        static const rt::MethodDefinition plugInMethods[] = {rt::def<&plugInCode>("type"),
                                                             rt::def<&plugInCode>("subType"),
                                                             rt::def<&plugInManufacturer>("manufacturer")};
        rt::ClassBuilder("FakePlugIn", "NSObject").methods(plugInMethods).registerClass();
        static const rt::MethodDefinition buttonMethods[] = {
            rt::def<&buttonPath>("assetSetPath"), rt::def<&buttonState>("state"),
            rt::def<&buttonPlugIn>("representedObject"), rt::def<&hostImage>("imageForState:")};
        rt::ClassBuilder("MAButtonNode", "NSObject").methods(buttonMethods).registerClass();
        static const rt::MethodDefinition fieldMethods[] = {
            rt::def<&hostDidMoveToWindow>("viewDidMoveToWindow")};
        rt::ClassBuilder("MATextField", "NSTextField").methods(fieldMethods).registerClass();
        // The fake classes above must exist by now, because installing a row swaps methods on the
        // class it names.
        bundle::registerLoaderClass(helperbuilds::table11_1());
        helperbuilds::registerCategories11_1();
        bundle::registerRows(helperbuilds::table11_1());
        for (const bundle::CategoryRow &row : helperbuilds::table11_1()) {
            // Just the two rows under test are installed. The NSButton row is left out on purpose:
            // the gate test installs it itself and watches the swap log while doing so.
            const std::string_view name(row.categoryClass);
            if (name == "MAButtonNode" || name == "MATextField")
                bundle::installRow(row, {});
        }
    });
}

const char kIconColour[] = "sRGBColor:{1, 2, 3, 100}";
const char kLabelColour[] = "sRGBColor:{30, 160, 90, 100}";
const char kLabelBackground[] = "sRGBColor:{200, 40, 40, 100}";

class Categories11_1Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bundle::g_lateHostForm.store(true);
        writeSelectedTheme(QStringLiteral("Midnight"));
        // One plug-in group with its own image set and icon colours for plug-in 7.
        const Obj group = hk::dictionary({{hk::str("image"), hk::str("AudioPlugIn_Reverb")},
                                          {hk::str("onIconColor"), hk::str(kIconColour)},
                                          {hk::str("offIconColor"), hk::str(kIconColour)}});
        // The key is built from the codes the fake plug-in answers, type and subtype 7 and
        // manufacturer 0xABCDEF01, and must change together with them. The group's on and off
        // colours are equal, so the expected tint does not depend on the button's state.
        writePluginHelper({{QStringLiteral("PluginGroupMapV2"),
                            hk::dictionary({{hk::str(bundle::makePluginID(7, 7, 0xABCDEF01)), group}})},
                           {QStringLiteral("componentsLabelColor"), hk::str(kLabelColour)},
                           {QStringLiteral("componentsLabelBackgroundColor"), hk::str(kLabelBackground)}});
        // The shared ThemeUtility lives through all tests and would otherwise go on using the
        // settings loaded for an earlier one.
        ThemeUtility::reloadOnNextUseForTesting();
        registerFakeHost();
        g_hostMoves = 0;
    }
};

TEST_F(Categories11_1Test, imageForState_tintsOnlyUnderscoredPlugInSets)
{
    struct Case
    {
        const char *path;
        bool tinted;
    };
    // The bare name and the name followed by X are near misses: both begin like the plug-in set
    // but lack the underscore, so a looser prefix check would tint them and fail here.
    for (const Case c : {Case{"Buttons.AudioPlugIn_Reverb", true}, Case{"Buttons.AudioPlugIn", false},
                         Case{"Buttons.AudioPlugInX", false}, Case{"Buttons.Send", false}}) {
        SCOPED_TRACE(c.path);
        const Obj button = rt::createInstance(rt::lookUpClass("MAButtonNode"));
        rt::setAssociatedObject(button.get(), &kPathKey, hk::str(c.path).get(),
                                rt::AssociationPolicy::Retain);
        const Obj plugIn = rt::createInstance(rt::lookUpClass("FakePlugIn"));
        rt::setAssociatedObject(button.get(), &kPlugInKey, plugIn.get(), rt::AssociationPolicy::Retain);
        // Passes through the swapped method, which takes the host's image and tints it by sending
        // imageWithColor:, where the fake notes the colour.
        const Obj image = rt::send<Obj>(button, "imageForState:"_sel, std::int64_t(2));
        const rt::Id tint = rt::associatedObject(image.get(), &kTintKey);
        if (!c.tinted) {
            // Calling the fake directly returns the same shared object, so equal pointers mean
            // that the host's image came through unchanged.
            EXPECT_EQ(image.get(), hostImage(nullptr, {}, 2));
            continue;
        }
        ASSERT_TRUE(tint);
        const auto want = hk::srgbOf(ThemeUtility::shared().fromString(QLatin1String(kIconColour)));
        const auto got = hk::srgbOf(tint);
        // Colour components run from 0 to 1, so 0.02 allows a difference of about five steps out
        // of 255.
        EXPECT_NEAR(got.r, want.r, 0.02);
        EXPECT_NEAR(got.g, want.g, 0.02);
        EXPECT_NEAR(got.b, want.b, 0.02);
    }
}

TEST_F(Categories11_1Test, legendField_colorsOnlyVolumeLabelBackground_notLabelText)
{
    struct Case
    {
        const char *identifier;
        bool background;
    };
    for (const Case c :
         {Case{"MAMixerLegendVolumeLabelItem", true}, Case{"MAMixerLegendPanLabelItem", false}}) {
        SCOPED_TRACE(c.identifier);
        // SetUp runs once for the whole test, so the count has to be reset for each case.
        g_hostMoves = 0;
        const Obj holder = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSView"), "alloc"_sel),
                                         "initWithFrame:"_sel, rt::Rect{{0, 0}, {100, 20}});
        // The background is looked for on the layer of the field's superview. Without a layer
        // there would be nothing to colour, and the volume label's case would fail.
        rt::send(holder, "setWantsLayer:"_sel, true);
        const Obj field = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MATextField"), "alloc"_sel),
                                        "initWithFrame:"_sel, rt::Rect{{0, 0}, {100, 20}});
        rt::send(field, "setIdentifier:"_sel, hk::str(c.identifier));
        // The string starts without attributes, so a foreground colour found later could only come
        // from the replacing method.
        const Obj text = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSAttributedString"), "alloc"_sel),
                                       "initWithString:"_sel, hk::str("Pan"));
        rt::send(field, "setAttributedStringValue:"_sel, text);
        rt::send(holder, "addSubview:"_sel, field);
        // The holder is in no window, so the message is sent by hand. It comes after addSubview:
        // because the field needs its superview by then, and after the identifier, which decides
        // whether a background is drawn.
        rt::send(field, "viewDidMoveToWindow"_sel);
        EXPECT_EQ(g_hostMoves, 1) << "the host's own method ran";
        // The text keeps the host's colour: no foreground colour was written into it.
        const Obj value = rt::send<Obj>(field, "attributedStringValue"_sel);
        EXPECT_FALSE(rt::send<Obj>(value, "attribute:atIndex:effectiveRange:"_sel, hk::str("NSColor"),
                                   std::int64_t(0), rt::Value()));
        const Obj background = rt::send<Obj>(rt::send<Obj>(holder, "layer"_sel), "backgroundColor"_sel);
        EXPECT_EQ(bool(background), c.background);
    }
}

TEST_F(Categories11_1Test, gate_askedAgainByTheArrangeStripAndButtonRowsOnly)
{
    for (const auto table : {helperbuilds::table11_1(), helperbuilds::table11_1From11_2()}) {
        for (const bundle::CategoryRow &row : table) {
            const std::string_view name(row.categoryClass);
            SCOPED_TRACE(row.categoryClass);
            // Compares both ways: a named row that does not ask the gate fails, and so does any
            // other row that asks it.
            EXPECT_EQ(row.asksGate, name == "MAView" || name == "MAStripNode" || name == "NSButton");
        }
    }
    for (const bundle::CategoryRow &row : helperbuilds::table10_8())
        EXPECT_FALSE(row.asksGate) << row.categoryClass;

    // Sent while the built-in theme is selected, the toolbar buttons' row installs nothing; sent
    // again once a theme is selected, it installs.
    const bundle::CategoryRow *buttons = nullptr;
    for (const bundle::CategoryRow &row : helperbuilds::table11_1())
        if (std::string_view(row.categoryClass) == "NSButton")
            buttons = &row;
    ASSERT_TRUE(buttons);
    writeSelectedTheme(QStringLiteral("Default"));
    // Drops the swaps that earlier installations logged, so that the log holds only what this row
    // does.
    rt::clearSwapLog();
    bundle::installRow(*buttons, {});
    EXPECT_TRUE(swaps().isEmpty()) << swaps().join(QLatin1Char('\n')).toStdString();
    writeSelectedTheme(QStringLiteral("Midnight"));
    // The refused attempt must leave the row free to install later. If it had used up a once
    // token, this second call would swap nothing.
    bundle::installRow(*buttons, {});
    const QString installed = swaps().join(QLatin1Char('\n'));
    EXPECT_TRUE(installed.contains(QLatin1String("-[NSButton setImage:]"))) << installed.toStdString();
}

TEST_F(Categories11_1Test, imagesOption_takenOnlyWhileAThemeIsSelected)
{
    for (const bool custom : {false, true}) {
        SCOPED_TRACE(custom);
        writeSelectedTheme(custom ? QStringLiteral("Midnight") : QStringLiteral("Default"));
        // The option is on in both rounds, so the selected theme alone decides the result.
        writePluginHelper({{QStringLiteral("useImagesToDrawKnob"), hk::number(true)}});
        ThemeUtility::reloadOnNextUseForTesting();
        EXPECT_EQ(ThemeUtility::shared().useImagesToDraw(), custom);
    }
}

} // namespace
