/*
 * Tests the tally of colours used in a theme, the colour list file made from it, and the file
 * format itself. Colours are counted in the shared ColorListUtility; generateColorListForTheme()
 * then sorts them by count, writes the file and hands the swatches to the installed panel. Because
 * the instance is shared, the exact lists expected here hold only if a test begins with an empty
 * tally. The ColorList tests bypass the tally and check clamping, exact bytes and refusal of text
 * that cannot be stored.
 */
#include "colorlistutility.h"
#include "colorpanel/colorpanel.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Stands in for the colour panel and keeps the last list attached to it, so a test can see what
// was passed on.
struct RecordingPanel final : colorpanel::ColorPanel
{
    QString listName;
    std::vector<colorpanel::Swatch> swatches;
    void attachColorList(const QString &name, const std::vector<colorpanel::Swatch> &s) override
    {
        listName = name;
        swatches = s;
    }
};

} // namespace

TEST(ColorListUtility, countsGoUpAndDownAndDisappear)
{
    ColorListUtility &u = ColorListUtility::sharedInstance();
    for (int i = 0; i < 3; ++i)
        u.addColorHexOccurence("FF8800");
    u.removeColorHexOccurence("FF8800");
    // Three additions less one removal.
    EXPECT_EQ(u.themeColors().value("FF8800"), 2);
    u.removeColorHexOccurence("FF8800");
    u.removeColorHexOccurence("FF8800");
    // The entry must be gone at zero, not remain with a count of 0, or it would still turn up
    // among the theme's colours.
    EXPECT_FALSE(u.themeColors().contains("FF8800"));

    // Removing an unknown colour must not leave an entry with a negative count; the emptiness
    // check below would reveal one.
    u.removeColorHexOccurence("123456"); // never added
    u.addColorHexOccurence(QString());   // none
    u.removeColorHexOccurence(QString());
    EXPECT_TRUE(u.themeColors().isEmpty());
    u.addColorHexOccurence("#abc");
    u.addColorHexOccurence("ABC"); // keys are taken as given
    // Two entries prove that neither the "#" is stripped nor the case folded; otherwise both
    // additions would share one key.
    EXPECT_EQ(u.themeColors().size(), 2);
}

TEST(ColorListUtility, listHoldsTheMostUsedColoursFirst)
{
    RecordingPanel panel;
    colorpanel::install(&panel);
    ColorListUtility &u = ColorListUtility::sharedInstance();
    // The counts are out of order so that the sorting shows. "bad12" has five digits, which make
    // no colour, but it is counted all the same.
    const std::pair<const char *, int> counts[] = {{"AA0000", 1}, {"00BB00", 5}, {"0000CC", 3}, {"bad12", 2}};
    for (const auto &[hex, n] : counts) {
        for (int i = 0; i < n; ++i)
            u.addColorHexOccurence(hex);
    }
    u.generateColorListForTheme();

    const auto list = ColorList::fromFile(ColorListUtility::colorListFilePath());
    ASSERT_TRUE(list);
    EXPECT_EQ(ColorListUtility::colorListFilePath(), standardpaths::colorLists() + "/Tintora.clr");
    EXPECT_EQ(list->name(), "Tintora");
    // Four colours were counted but three are listed: "bad12" has no colour to store. Each key
    // carries the count in front, so the keys change whenever the counts do.
    EXPECT_EQ(list->allKeys(), (QStringList{"[5] - 00BB00", "[3] - 0000CC", "[1] - AA0000"}));
    EXPECT_EQ(list->colorWithKey("[5] - 00BB00"), Color::srgb(0, 0xBB / 255.0, 0, 1));
    // The pair list, unlike the file, keeps "bad12" in its place by count, and gives the counts as
    // text.
    EXPECT_EQ(u.getColorAndCountListForTheme(),
              (std::vector<std::pair<QString, QString>>{
                  {"00BB00", "5"}, {"0000CC", "3"}, {"bad12", "2"}, {"AA0000", "1"}}));

    EXPECT_EQ(panel.listName, "Tintora");
    // Stops the test if the size is wrong, because the next lines index the first swatch.
    ASSERT_EQ(panel.swatches.size(), 3u);
    EXPECT_EQ(panel.swatches[0].name, "[5] - 00BB00");
    EXPECT_DOUBLE_EQ(panel.swatches[0].green, 0xBB / 255.0);
    // The panel lives on this test's stack, so it must be uninstalled before the function returns.
    colorpanel::install(nullptr);
}

TEST(ColorListUtility, withoutCountsTheListFileIsEmptyButNamed)
{
    ColorListUtility &u = ColorListUtility::sharedInstance();
    u.addColorHexOccurence("FFFFFF");
    // Clears both the tally and the file, as the next two checks show.
    u.deleteColorListForTheme();
    EXPECT_TRUE(u.themeColors().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ColorListUtility::colorListFilePath()));

    u.generateColorListForTheme();
    const auto list = ColorList::fromFile(ColorListUtility::colorListFilePath());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name(), "Tintora");
    EXPECT_TRUE(list->entries().empty());
}

TEST(ColorListUtility, rebuildingReplacesAnEarlierListFileWhole)
{
    ColorListUtility &u = ColorListUtility::sharedInstance();
    // Empties the tally first, so that the two additions below give exactly the count 2.
    u.deleteColorListForTheme();
    ColorList earlier("Older");
    earlier.insertColor(Color::srgb(1, 1, 1, 1), "[9] - FFFFFF", 0);
    // The same colour with an outdated count. If the new list were merged into the old file, this
    // key would survive beside "[2] - 0000FF".
    earlier.insertColor(Color::srgb(0, 0, 1, 1), "[1] - 0000FF", 1);
    ASSERT_TRUE(earlier.writeToFile(ColorListUtility::colorListFilePath()));
    u.addColorHexOccurence("0000FF");
    u.addColorHexOccurence("0000FF");
    u.generateColorListForTheme();

    const auto list = ColorList::fromFile(ColorListUtility::colorListFilePath());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name(), "Tintora");
    EXPECT_EQ(list->allKeys(), QStringList{"[2] - 0000FF"});
    u.deleteColorListForTheme();
}

TEST(ColorListUtility, getListReadsTheFileOrCreatesIt)
{
    ColorListUtility &u = ColorListUtility::sharedInstance();
    const QString path = ColorListUtility::colorListFilePath();
    EXPECT_TRUE(u.getColorListForTheme().entries().empty());
    EXPECT_TRUE(QFileInfo::exists(path)) << "an empty list is written at once";

    ColorList stored("Tintora");
    stored.insertColor(Color::srgb(1, 0, 0, 0.5), "[2] - 80FF0000", 0);
    stored.insertColor(Color::srgb(0, 0, 1, 1), "[1] - 0000FF", 5);   // past the end: appended
    // The old entry is taken out before the new one goes in: the list is then just "[1] - 0000FF",
    // and index 1 is its end. Replacing in place would have kept the opposite order.
    stored.insertColor(Color::srgb(0, 1, 0, 1), "[2] - 80FF0000", 1); // same key: replaced
    ASSERT_TRUE(stored.writeToFile(path));
    const ColorList read = u.getColorListForTheme();
    EXPECT_EQ(read.allKeys(), (QStringList{"[1] - 0000FF", "[2] - 80FF0000"}));
    EXPECT_EQ(read.colorWithKey("[2] - 80FF0000"), Color::srgb(0, 1, 0, 1));

    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("not a colour list");
    // Closing flushes the text to disk, so the read below meets the damaged file and must answer
    // with an empty list.
    f.close();
    EXPECT_TRUE(u.getColorListForTheme().entries().empty());
}

TEST(ColorList, componentsOutsideTheirRangeAreClampedOnReading)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Builds the raw dictionary of a file entry, so that out-of-range numbers reach the reader
    // without passing through ColorList first.
    const auto entry = [](const char *key, double r, double g, double b, double a) {
        return PlistValue(PlistDict{{"Key", PlistValue(key)},
                                    {"Red", PlistValue(r)},
                                    {"Green", PlistValue(g)},
                                    {"Blue", PlistValue(b)},
                                    {"Alpha", PlistValue(a)}});
    };
    const QString path = QDir::tempPath() + "/clamped.clr";
    ASSERT_TRUE(plist::writeFile(
        path, PlistValue(PlistDict{{"Name", PlistValue("Tintora")},
                                   {"Colors", PlistValue(PlistArray{entry("nan", nan, nan, nan, nan),
                                                                    entry("inf", inf, -inf, inf, -inf),
                                                                    entry("far", 2.5, -1, 0.25, 7)})}})));
    const std::optional<ColorList> list = ColorList::fromFile(path);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->colorWithKey("nan"), Color::srgb(0, 0, 0, 0)) << "NaN reads as 0";
    EXPECT_EQ(list->colorWithKey("inf"), Color::srgb(1, 0, 1, 0));
    // Each component is clamped on its own: 2.5 and 7 become 1, -1 becomes 0, and 0.25 is kept.
    EXPECT_EQ(list->colorWithKey("far"), Color::srgb(1, 0, 0.25, 1));
}

TEST(ColorList, fileBytesAreThePropertyListOfTheListAndReadBack)
{
    struct Case
    {
        const char *what;
        QString name;
        std::vector<ColorList::Entry> entries;
    };
    // The reals include the smallest positive double, 5e-324, and values that need 17 digits to
    // come back exactly. The texts include markup characters, a literal "&amp;" that must not turn
    // into "&", characters outside the basic plane and an empty key.
    const Case cases[] = {
        {"empty list", "Tintora", {}},
        {"one colour", "Tintora", {{"[3] - #FF0000FF", Color::srgb(1, 0, 0, 1)}}},
        {"odd reals",
         "Tintora",
         {{"[2] - tenth", Color::srgb(0.1, 1.0 / 3, 0, 1)},
          {"[1] - tiny", Color::srgb(5e-324, 1e-7, 2.2250738585072014e-308, 0.30000000000000004)},
          {"[1] - 8-bit", Color::srgb(0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0x80 / 255.0)}}},
        {"texts needing escapes",
         QStringLiteral("Tin & <tora> \"q\" 'a' é"),
         {{"[12] - a & b < c > d \"q\" 'a'", Color::srgb(0.5, 0.5, 0.5, 0.5)},
          {QStringLiteral("[1] - grün ✓ 🎵 &amp;"), Color::srgb(0, 0, 1, 1)},
          {"", Color::srgb(0, 1, 0, 0)}}},
    };
    const QString path = QDir::tempPath() + "/bytes.clr";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ColorList list(c.name);
        // The same content is built a second time as a plain tree, which serves as the reference.
        // A change to the key names in the file must be made here as well.
        PlistArray colors;
        for (const ColorList::Entry &e : c.entries) {
            list.appendNewColor(e.color, e.key);
            colors.append(PlistValue(PlistDict{{"Key", PlistValue(e.key)},
                                               {"Red", PlistValue(e.color.r)},
                                               {"Green", PlistValue(e.color.g)},
                                               {"Blue", PlistValue(e.color.b)},
                                               {"Alpha", PlistValue(e.color.a)}}));
        }
        const QByteArray expected = plist::serialize(
            PlistValue(PlistDict{{"Name", PlistValue(c.name)}, {"Colors", PlistValue(colors)}}));
        // Without this, a serializer and a fileBytes() that both failed with empty bytes would
        // count as equal.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(list.fileBytes(), expected);

        ASSERT_TRUE(list.writeToFile(path));
        const std::optional<ColorList> read = ColorList::fromFile(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name(), c.name);
        ASSERT_EQ(read->entries().size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(read->entries()[i].key, c.entries[i].key);
            // Compared for equality and not with a tolerance, so a writer that rounded its digits
            // would fail.
            EXPECT_EQ(read->entries()[i].color, c.entries[i].color) << "reals come back exactly";
        }
    }
    QFile::remove(path);
}

TEST(ColorList, whatTheTextCannotHoldIsNotWrittenOrWrittenAsTheTreeIs)
{
    const QString path = QDir::tempPath() + "/refused.clr";
    // Removes a leftover of an earlier run; otherwise the check that no file exists could fail for
    // the wrong reason.
    QFile::remove(path);
    // U+0000 cannot be written in the file's text: nothing is written, and the caller hears of it.
    ColorList nul(QStringLiteral("Tin") + QChar(0) + "tora");
    nul.appendNewColor(Color::srgb(1, 1, 1, 1), "[1] - FFFFFF");
    // Empty bytes are the sign of refusal, since even an empty list has a non-empty file form.
    EXPECT_TRUE(nul.fileBytes().isEmpty());
    EXPECT_FALSE(nul.writeToFile(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    ColorList nulKey("Tintora");
    // The name is valid this time, so the refusal must come from the key.
    nulKey.appendNewColor(Color::srgb(1, 1, 1, 1), QStringLiteral("é") + QChar(0));
    EXPECT_TRUE(nulKey.fileBytes().isEmpty());

    // A component that is not finite is written as the tree would be, and reads back clamped.
    ColorList odd("Tintora");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    odd.appendNewColor(Color::srgb(nan, 0.5, std::numeric_limits<double>::infinity(), 1), "odd");
    // The writer passes NaN and infinity on unclamped, exactly as the plain tree does.
    EXPECT_EQ(odd.fileBytes(),
              plist::serialize(PlistValue(
                  PlistDict{{"Name", PlistValue("Tintora")},
                            {"Colors", PlistValue(PlistArray{PlistValue(PlistDict{
                                           {"Key", PlistValue("odd")},
                                           {"Red", PlistValue(nan)},
                                           {"Green", PlistValue(0.5)},
                                           {"Blue", PlistValue(std::numeric_limits<double>::infinity())},
                                           {"Alpha", PlistValue(1.0)}})})}})));
    ASSERT_TRUE(odd.writeToFile(path));
    const std::optional<ColorList> read = ColorList::fromFile(path);
    ASSERT_TRUE(read);
    // Limiting happens on reading: NaN becomes 0 and infinity 1, while 0.5 and 1 return unchanged.
    EXPECT_EQ(read->colorWithKey("odd"), Color::srgb(0, 0.5, 1, 1));
    QFile::remove(path);
}
