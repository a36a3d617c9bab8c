// The bundle's entry: the selected-theme gate, the table installed in its order, the two swap
// primitives, images-only pairs, missing classes skipped, and a second entry that changes nothing.
// Entry and swaps happen once per process, so the cases that enter or swap run in a fresh one.

#include "bundlefixture.h"
#include "categorytable.h"
#include "gridsettingsreader.h"
#include "hostkit/hostservices.h"
#include "hostkit/objects.h"
#include "loaderclass.h"
#include "testsupport/testisolation.h"
#include "themeutility.h"
#include "utility.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// Host classes: a superclass whose method subclasses inherit, two subclasses, a class method.
hk::Obj hostTitle(rt::Id, rt::Sel)
{
    return hk::str("host title");
}
hk::Obj hostColor(rt::Id, rt::Sel)
{
    return hk::str("host color");
}
hk::Obj hostImage(rt::Id, rt::Sel)
{
    return hk::str("host image");
}
// A class method receives the class itself as its receiver, hence the different first parameter.
hk::Obj hostMake(rt::Class *, rt::Sel)
{
    return hk::str("host make");
}
// Replacing methods, added by the test categories.
hk::Obj customTitle(rt::Id, rt::Sel)
{
    return hk::str("theme title");
}
hk::Obj customColor(rt::Id, rt::Sel)
{
    return hk::str("theme color");
}
hk::Obj customImage(rt::Id, rt::Sel)
{
    return hk::str("theme image");
}
hk::Obj customMake(rt::Class *, rt::Sel)
{
    return hk::str("theme make");
}

// Sets up both ways a swap can go: the leaf inherits title but defines color, image and make
// itself. The custom methods arrive by category, as extra methods beside the host's, so nothing is
// replaced until a row is installed.
void registerHostClasses()
{
    hk::ensureRegistered();
    rt::ClassBuilder("TestHostBase", "NSObject").method(rt::def<&hostTitle>("title")).registerClass();
    rt::ClassBuilder("TestHostLeaf", "TestHostBase")
        .method(rt::def<&hostColor>("color"))
        .method(rt::def<&hostImage>("image"))
        .classMethod(rt::def<&hostMake>("make"))
        .registerClass();
    // Has no methods of its own, so it shows whether a swap on the leaf leaked into the shared
    // superclass.
    rt::ClassBuilder("TestHostSibling", "TestHostBase").registerClass();
    rt::ClassBuilder("TestHostNamed", "NSObject").method(rt::def<&hostColor>("color")).registerClass();
    const rt::MethodDefinition leafMethods[] = {rt::def<&customTitle>("customTitle"),
                                                rt::def<&customColor>("customColor"),
                                                rt::def<&customImage>("customImage")};
    const rt::MethodDefinition leafClassMethods[] = {rt::def<&customMake>("customMake")};
    rt::addCategory({"TestHostLeaf", "ThemeSupport", leafMethods, leafClassMethods});
    const rt::MethodDefinition namedMethods[] = {rt::def<&customColor>("customColor")};
    rt::addCategory({"TestHostNamed", "ThemeSupport", namedMethods});
}

// Works for instances and for classes alike, since a class is passed as an object too; the answer
// must be a string object.
QString call(rt::Id object, const char *selector)
{
    return hk::qstr(rt::send<hk::Obj>(object, rt::sel(selector)));
}

hk::Obj make(const char *className)
{
    return rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass(className), "alloc"_sel), "init"_sel);
}

// The third field marks a class method and the fourth a pair installed only when images are used
// for drawing. The order here is the order expected in the swap log.
const bundle::SwapPair kLeafPairs[] = {
    {"title", "customTitle"},
    {"color", "customColor"},
    {"image", "customImage", false, true},
    {"make", "customMake", true},
};
const bundle::SwapPair kNamedPairs[] = {{"color", "customColor"}};
// A null class name stands for the row's own class, here TestHostLeaf.
const bundle::SwapTarget kLeafTargets[] = {{nullptr, kLeafPairs}};
// The missing class comes first so the skip is seen not to stop the rest.
const bundle::SwapTarget kNamedTargets[] = {{"TestHostMissing", kNamedPairs},
                                            {"TestHostNamed", kNamedPairs, false}};

// The product's first rows (whose classes, but the string class, this host lacks), then the test
// rows in the same form. Later product rows target platform classes this host has.
std::vector<bundle::CategoryRow> testTable()
{
    std::vector<bundle::CategoryRow> rows(bundle::categoryTable().begin(),
                                          bundle::categoryTable().begin() + 2);
    rows.push_back({"TestHostLeaf", kLeafTargets});
    rows.push_back({"TestHostNamed", kNamedTargets});
    return rows;
}

// Built once per process, so a second entry is handed the very same rows as the first.
const std::vector<bundle::CategoryRow> &table()
{
    static const std::vector<bundle::CategoryRow> rows = testTable();
    return rows;
}

class EntryTest : public ::testing::Test
{
protected:
    // Runs before each case, in the order the cases need: classes first, then the loader class,
    // and the log cleared last so that swaps() shows only what the case itself did.
    void SetUp() override
    {
        registerHostClasses();
        bundle::registerLoaderClass();
        rt::clearSwapLog();
    }
};

struct GateCase
{
    const char *name;
    bool writeFile;
    // Written only when writeFile is set; otherwise the case has no preference file and this text
    // is unused.
    const char *theme;
    bool custom;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const GateCase &c, std::ostream *os)
{
    *os << c.name;
}

class GateTest : public EntryTest, public ::testing::WithParamInterface<GateCase>
{
};

// Asks the gate directly and through the loader class, which must agree, then enters and checks
// that swaps happen exactly when the theme is custom.
TEST_P(GateTest, selectedThemeDecides)
{
    const GateCase &c = GetParam();
    testsupport::runInFreshProcess([&] {
        if (c.writeFile)
            writeSelectedTheme(QString::fromUtf8(c.theme));
        EXPECT_EQ(bundle::useCustomTheme(), c.custom);
        const hk::Obj loader = make("LoaderClass");
        EXPECT_EQ(rt::send<bool>(loader, "useCustomTheme"_sel), c.custom);
        // Without a file the name still reads as "Default", so callers get a usable name rather
        // than an empty one.
        EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(loader, "getSelectedThemeName"_sel)),
                  c.writeFile ? QString::fromUtf8(c.theme) : QStringLiteral("Default"));
        bundle::enter(table());
        if (c.custom)
            EXPECT_FALSE(swaps().isEmpty());
        else
            EXPECT_EQ(swaps(), QStringList());
        // The grid watcher runs whatever the gate says.
        EXPECT_TRUE(QorvGridSettingsReader::sharedReader().isWatching());
    });
}

// The comparison is case-sensitive: "default" in lower case is a custom theme, while "Default" and
// a missing file are not.
INSTANTIATE_TEST_SUITE_P(Gate, GateTest,
                         ::testing::Values(GateCase{"NoPreferenceFile", false, "", false},
                                           GateCase{"Default", true, "Default", false},
                                           GateCase{"LowerCaseDefault", true, "default", true},
                                           GateCase{"Named", true, "Midnight", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EntryTest, emptyThemeNameInPreferencesIsACustomTheme)
{
    // Only the exact text "Default" (or no text at all) selects the host's own colours; an empty
    // string is a name like any other.
    writeSelectedTheme(QString());
    EXPECT_TRUE(bundle::useCustomTheme());
}

// A number stored under the theme key is not turned into the name "3"; it is treated as if no
// theme had been chosen.
TEST_F(EntryTest, themeNameThatIsNoTextIsDefault)
{
    writeSelectedThemeValue(hk::number(3));
    EXPECT_FALSE(bundle::useCustomTheme());
    EXPECT_EQ(hk::qstr(rt::send<hk::Obj>(make("LoaderClass"), "getSelectedThemeName"_sel)),
              QStringLiteral("Default"));
}

struct OrderCase
{
    const char *name;
    bool trackColorArrange;
    bool images;
    QStringList expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class OrderTest : public EntryTest, public ::testing::WithParamInterface<OrderCase>
{
};

// Both settings are written before entry, because they decide which pairs entry installs.
TEST_P(OrderTest, swapLogFollowsTheTable)
{
    const OrderCase &c = GetParam();
    testsupport::runInFreshProcess([&] {
        writeSelectedTheme(QStringLiteral("Midnight"));
        writePluginHelper(
            {{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(c.trackColorArrange)},
             {QStringLiteral("useImagesToDrawKnob"), hk::number(c.images)}});
        bundle::enter(table());
        // Joined into one text so that order counts and a failure prints readable lines.
        EXPECT_EQ(swaps().join(u'\n').toStdString(), c.expected.join(u'\n').toStdString());
    });
}

// Expected only with the track colour setting on, and then first, since its row comes before the
// test rows.
const QStringList kNSStringSwap = {QStringLiteral(
    "exchange +[NSString localizedStringWithFormat:] +[NSString customLocalizedStringWithFormat:]")};
// title is inherited, so the theme's code is added to the leaf under title and the host's code
// then replaces customTitle. Exchanging would have changed the superclass for every subclass.
// color is the leaf's own method, so a plain exchange is enough.
const QStringList kLeafSwaps = {QStringLiteral("add -[TestHostLeaf title]"),
                                QStringLiteral("replace -[TestHostLeaf customTitle]"),
                                QStringLiteral("exchange -[TestHostLeaf color] -[TestHostLeaf customColor]")};
// Logged between color and make when images are on, following the pair's position in kLeafPairs.
const QStringList kLeafImageSwap = {
    QStringLiteral("exchange -[TestHostLeaf image] -[TestHostLeaf customImage]")};
const QStringList kLeafClassSwap = {
    QStringLiteral("exchange +[TestHostLeaf make] +[TestHostLeaf customMake]")};
const QStringList kNamedSwap = {
    QStringLiteral("exchange -[TestHostNamed color] -[TestHostNamed customColor]")};

// With both settings off the log has five lines: two for title, then one each for color, make and
// the named class. Either setting adds exactly one line, the string swap at the front or the image
// swap after color.
INSTANTIATE_TEST_SUITE_P(
    Order, OrderTest,
    ::testing::Values(
        OrderCase{"Plain", false, false, kLeafSwaps + kLeafClassSwap + kNamedSwap},
        OrderCase{"StringFirst", true, false, kNSStringSwap + kLeafSwaps + kLeafClassSwap + kNamedSwap},
        OrderCase{"Images", false, true, kLeafSwaps + kLeafImageSwap + kLeafClassSwap + kNamedSwap}),
    [](const auto &info) { return std::string(info.param.name); });

// After a swap the custom selector leads to the host's code, which is how a replacing method can
// still call what it replaced. This holds for the added title as well as for the exchanged color.
TEST_F(EntryTest, replacedMethodsRunTheThemeAndTheHostCodeStaysReachable)
{
    testsupport::runInFreshProcess([&] {
        writeSelectedTheme(QStringLiteral("Midnight"));
        bundle::enter(table());
        const hk::Obj leaf = make("TestHostLeaf");
        EXPECT_EQ(call(leaf, "title"), QStringLiteral("theme title"));
        EXPECT_EQ(call(leaf, "customTitle"), QStringLiteral("host title"));
        EXPECT_EQ(call(leaf, "color"), QStringLiteral("theme color"));
        EXPECT_EQ(call(leaf, "customColor"), QStringLiteral("host color"));
        EXPECT_EQ(call(rt::lookUpClass("TestHostLeaf"), "make"), QStringLiteral("theme make"));
        // The inherited method was replaced on the subclass only.
        EXPECT_EQ(call(make("TestHostBase"), "title"), QStringLiteral("host title"));
        EXPECT_EQ(call(make("TestHostSibling"), "title"), QStringLiteral("host title"));
        EXPECT_EQ(call(make("TestHostNamed"), "color"), QStringLiteral("theme color"));
    });
}

// Exchanging the same pair twice would restore the host's code, so a repeated entry must stop
// before any swap. Both ways in are tried: calling enter again and sending initialize to a loader
// object.
TEST_F(EntryTest, secondEntryNeverSwapsBack)
{
    testsupport::runInFreshProcess([&] {
        writeSelectedTheme(QStringLiteral("Midnight"));
        bundle::enter(table());
        const QStringList first = swaps();
        bundle::enter(table());
        rt::send(make("LoaderClass"), "initialize"_sel);
        EXPECT_EQ(swaps(), first);
        // TestHostNamed installs without a once token; it stays swapped.
        EXPECT_EQ(call(make("TestHostNamed"), "color"), QStringLiteral("theme color"));
        EXPECT_EQ(call(make("TestHostLeaf"), "color"), QStringLiteral("theme color"));
    });
}

// Goes around the entry's own protection by asking the class directly to install its row again. A
// second exchange would both show in the freshly cleared log and bring "host color" back.
TEST_F(EntryTest, onceTokenKeepsARowSingle)
{
    testsupport::runInFreshProcess([&] {
        writeSelectedTheme(QStringLiteral("Midnight"));
        bundle::enter(table());
        rt::clearSwapLog();
        rt::send(rt::lookUpClass("TestHostLeaf"), "addSwizzleMethod"_sel);
        EXPECT_EQ(swaps(), QStringList());
        EXPECT_EQ(call(make("TestHostLeaf"), "color"), QStringLiteral("theme color"));
    });
}

// The first pair lacks its replacing method and the second its original. Each half exists on the
// class, so a swap that checked only one side would be caught here.
TEST_F(EntryTest, pairWithAMissingSideIsSkipped)
{
    testsupport::runInFreshProcess([&] {
        static const bundle::SwapPair pairs[] = {{"color", "customNothing"}, {"nothing", "customColor"}};
        static const bundle::SwapTarget targets[] = {{"TestHostNamed", pairs}};
        bundle::installRow({"TestHostNamed", targets}, {});
        EXPECT_EQ(swaps(), QStringList());
        EXPECT_EQ(call(make("TestHostNamed"), "color"), QStringLiteral("host color"));
    });
}

// Uses the primitives by message, as code without the C++ interface would, with the class passed
// as an object.
TEST_F(EntryTest, utilityClassPrimitivesBySend)
{
    testsupport::runInFreshProcess([&] {
        rt::send(rt::lookUpClass("Utility"), "swizzleInstanceMethod:orginalSelector:swizzledSelector:"_sel,
                 rt::Value(static_cast<rt::Object *>(rt::lookUpClass("TestHostSibling"))),
                 rt::Value("title"_sel), rt::Value("customTitle"_sel));
        // The sibling has no customTitle: nothing changes.
        EXPECT_EQ(swaps(), QStringList());
        // Class methods live on the metaclass, so that is what this primitive is given; passing
        // the class itself would look among the instance methods.
        rt::send(rt::lookUpClass("Utility"), "swizzleClassMethod:orginalSelector:swizzledSelector:"_sel,
                 rt::Value(static_cast<rt::Object *>(rt::lookUpClass("TestHostLeaf")->metaclass())),
                 rt::Value("make"_sel), rt::Value("customMake"_sel));
        EXPECT_EQ(swaps().join(u'\n').toStdString(), kLeafClassSwap.join(u'\n').toStdString());
    });
}

// The replacing string method: blank only on the main thread and only inside the guard.
class FormatTest : public EntryTest
{
protected:
    // The track colour setting must be on, as the string method is swapped only then; without it
    // the cases below would test the host's own formatting.
    static void enterWithStringSwap()
    {
        writeSelectedTheme(QStringLiteral("Midnight"));
        writePluginHelper({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
        bundle::enter(table());
    }
    static QString format()
    {
        // The format and its number give "3 tracks" when formatting really happens, so an empty
        // answer can only come from the replacing method.
        const rt::Value args[] = {hk::str("%d tracks"), 3};
        return hk::qstr(
            rt::sendArgs<hk::Obj>(rt::lookUpClass("NSString"), "localizedStringWithFormat:"_sel, args));
    }
};

// Even with the swap in place, ordinary callers must get the host's formatting unchanged.
TEST_F(FormatTest, formatsOutsideTheGuard)
{
    testsupport::runInFreshProcess([&] {
        enterWithStringSwap();
        EXPECT_EQ(format(), QStringLiteral("3 tracks"));
    });
}

TEST_F(FormatTest, blankOnTheMainThreadInsideTheGuard)
{
    testsupport::runInFreshProcess([&] {
        enterWithStringSwap();
        {
            // The inner block ends the guard's life before the checks after it, which show that
            // both the flag and normal formatting come back.
            const DrawingModeGuard guard;
            EXPECT_TRUE(ThemeUtility::shared().isInDrawingMode());
            EXPECT_EQ(format(), QString());
        }
        EXPECT_FALSE(ThemeUtility::shared().isInDrawingMode());
        EXPECT_EQ(format(), QStringLiteral("3 tracks"));
    });
}

// The guard is held by the main thread while another thread formats, so the drawing flag alone
// must not blank the text.
TEST_F(FormatTest, workerThreadStillFormatsInsideTheGuard)
{
    testsupport::runInFreshProcess([&] {
        enterWithStringSwap();
        const DrawingModeGuard guard;
        QString fromWorker;
        std::thread worker([&] { fromWorker = format(); });
        // Joining while the guard is still alive ensures that the worker's whole call ran inside
        // it, and that fromWorker is complete before it is read.
        worker.join();
        EXPECT_EQ(fromWorker, QStringLiteral("3 tracks"));
    });
}

// Unwinding destroys the guard before the handler runs. If the flag stayed set, later formatting
// on the main thread would stay blank.
TEST_F(FormatTest, guardClearsOnException)
{
    testsupport::runInFreshProcess([&] {
        enterWithStringSwap();
        try {
            const DrawingModeGuard guard;
            throw std::runtime_error("accessibility query failed");
        } catch (const std::exception &) {
        }
        EXPECT_FALSE(ThemeUtility::shared().isInDrawingMode());
    });
}

} // namespace
