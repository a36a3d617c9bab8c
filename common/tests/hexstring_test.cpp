/*
 * Checks the text forms of colours: the host's named kinds, such as "sRGBColor:{...}", and plain
 * hexadecimal. Most tests run a table of cases through one function, with the text or expected
 * result attached to each failure. Reading is lenient, accepting missing fields and extra white
 * space, while isWholeColorString is strict about what counts as a complete string. Writing takes
 * the string being replaced as well as the colour, since that string decides the kind of the
 * result and supplies the name and settings of an image.
 */
#include "common/hexstring.h"

#include <gtest/gtest.h>
#include <limits>

using namespace HexString;

namespace {

// The fatal assertion leaves this helper before an empty optional is dereferenced, but the calling
// test goes on with its next case. The tolerance of 1e-6 is far below one step of a byte, about
// 0.0039, so a component that is off by one still fails.
void expectColor(const std::optional<Color> &c, double r, double g, double b, double a, Color::Space space)
{
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(c->r, r, 1e-6);
    EXPECT_NEAR(c->g, g, 1e-6);
    EXPECT_NEAR(c->b, b, 1e-6);
    EXPECT_NEAR(c->a, a, 1e-6);
    EXPECT_EQ(c->space, space);
}

} // namespace

TEST(ColourStrings, readsEveryKind)
{
    struct Case
    {
        const char *text;
        double r, g, b, a;
    };
    // Units differ by kind: sRGBColor, GrayColor and CGColorRefsRGBColor hold alpha as a
    // percentage, sRGBByteColor as a byte and rgba as a fraction. An alpha that is not reached
    // counts as 1 in that unit, which gives 0.01, 1/255 and 1 respectively. The image kinds carry
    // no alpha and read as opaque; their colour comes from the last one or three fields.
    const Case cases[] = {
        {"sRGBColor:{255, 128, 0, 100}", 1, 128 / 255.0, 0, 1},
        {"SRGBCOLOR:{255,128,0,100}", 1, 128 / 255.0, 0, 1},
        {"sRGBColor:{255,128,0}", 1, 128 / 255.0, 0, 0.01},
        {"sRGBByteColor:{0,0,0,255}", 0, 0, 0, 1},
        {"sRGBByteColor:{0,0,0}", 0, 0, 0, 1 / 255.0},
        {"rgba(255,0,0,0.5)", 1, 0, 0, 0.5},
        {"rgba(255,0,0,0.5", 1, 0, 0, 0.5},
        {"rgba(255,0,0", 1, 0, 0, 1},
        {"CGColorRefsRGBColor:{10,20,30,40}", 10 / 255.0, 20 / 255.0, 30 / 255.0, 0.4},
        {"GrayColor:{128,50}", 128 / 255.0, 128 / 255.0, 128 / 255.0, 0.5},
        {"CharacterWhiteImage:{A,13.0,0.25}", 0.25, 0.25, 0.25, 1},
        {"CharacterRGBImage:{A,13.000,1.000,0.500,0.000}", 1, 0.5, 0, 1},
        {"SystemSymbolWhiteImage:{gear,13.000,1,2,0.750}", 0.75, 0.75, 0.75, 1},
        {"CustomSymbolRGBImage:{knob,9.000,0,1,0.100,0.200,0.300}", 0.1, 0.2, 0.3, 1},
        {"sRGBColor:{x,1,2,3}", 0, 0, 0, 0.01}, // a field that cannot be read stops the scan
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto srgb = fromString(QLatin1String(c.text), true);
        expectColor(srgb, c.r, c.g, c.b, c.a, Color::Space::SRGB);
    }
}

TEST(ColourStrings, fieldsAreDecimalNotOctalOrHex)
{
    // A scan that guessed the base from the prefix would take "010" as octal 8 and stop "080"
    // after its first 0.
    expectColor(fromString("sRGBColor:{080,010,090,100}", true), 80 / 255.0, 10 / 255.0, 90 / 255.0, 1,
                Color::Space::SRGB);
    // "0x10": the digit 0 is read, then the scan stops at "x" and alpha keeps its preset.
    expectColor(fromString("sRGBColor:{0,0,0,0x10}", true), 0, 0, 0, 0, Color::Space::SRGB);
}

TEST(ColourStrings, colourSpaceAsAsked)
{
    // With the flag false a grey string stays in the grey space and an RGB string is taken as
    // calibrated. The numbers are the same as in the sRGB reading; what changes is the space they
    // are tagged with.
    expectColor(fromString("GrayColor:{128,50}", false), 128 / 255.0, 128 / 255.0, 128 / 255.0, 0.5,
                Color::Space::Grey);
    expectColor(fromString("sRGBColor:{255,0,0,100}", false), 1, 0, 0, 1, Color::Space::Calibrated);
    // An unknown kind answers none instead of a default colour, so a caller can tell it from
    // black.
    EXPECT_FALSE(fromString("NoSuchColor:{1,2,3}", true));
    EXPECT_FALSE(fromString("", true));
}

TEST(ColourStrings, writesInTheKindOfTheReplacedString)
{
    const Color red = Color::srgb(1, 0, 0, 1);
    struct Case
    {
        Color color;
        const char *replaced;
        const char *expected;
    };
    // A GrayColor or rgba string is rewritten as sRGBColor, and a White image kind becomes its RGB
    // counterpart, since neither grey form could hold a hue. Colour components are rounded, so 0.5
    // gives 128. An alpha of 0.999 is cut to 99 percent but rounds to 255 as a byte. Image sizes
    // come out with three decimals, so "9" becomes "9.000".
    const Case cases[] = {
        {Color::srgb(1, 1, 1, 1), "GrayColor:{255,100}", "sRGBColor:{255,255,255,100}"},
        {Color::srgb(0.5, 0, 0, 0.999), "sRGBColor:{1,1,1,1}", "sRGBColor:{128,0,0,99}"},
        {Color::srgb(0.5, 0, 0, 0.999), "sRGBByteColor:{1,1,1,1}", "sRGBByteColor:{128,0,0,255}"},
        {Color::srgb(0, 0, 1, 0.5), "CGColorRefsRGBColor:{1,1,1,1}", "CGColorRefsRGBColor:{0,0,255,50}"},
        {red, "rgba(1,2,3,0.5)", "sRGBColor:{255,0,0,100}"},
        {red, "", "sRGBColor:{255,0,0,100}"},
        {red, "SystemSymbolWhiteImage:{gear,13.000,1,2,0.750}",
         "SystemSymbolRGBImage:{gear,13.000,1,2,1.000,0.000,0.000}"},
        {red, "CustomSymbolWhiteImage:{knob,9,0,1,0.5}",
         "CustomSymbolRGBImage:{knob,9.000,0,1,1.000,0.000,0.000}"},
        {red, "CustomSymbolRGBImage:{knob,9.000,0,1,0.1,0.2,0.3}",
         "CustomSymbolRGBImage:{knob,9.000,0,1,1.000,0.000,0.000}"},
        {red, "CharacterWhiteImage:{A,13.0,0.25}", "CharacterRGBImage:{A,13.000,1.000,0.000,0.000}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replaced);
        EXPECT_EQ(toStringValue(c.color, QLatin1String(c.replaced)), QLatin1String(c.expected));
    }
}

TEST(ColourStrings, writtenImageKindsReadBack)
{
    // These components are exact in three decimals, the precision the image kinds are written
    // with, so no rounding hides a swapped or lost field.
    const Color c = Color::srgb(0.25, 0.5, 0.75, 1);
    for (const char *replaced :
         {"CharacterWhiteImage:{A,13.0,0.25}", "SystemSymbolWhiteImage:{gear,13,1,2,0.5}"}) {
        const auto text = toStringValue(c, QLatin1String(replaced));
        ASSERT_TRUE(text);
        expectColor(fromString(*text, true), 0.25, 0.5, 0.75, 1, Color::Space::SRGB);
    }
}

TEST(ColourStrings, alphaReadAndWrittenBackNeverDrifts)
{
    // Each percentage is tried because cutting off decimals is fragile: 29 / 100.0 * 100 is
    // slightly below 29 in double precision and would be written as 28. The writer has to absorb
    // that error and still turn 0.999 into 99.
    for (int a = 0; a <= 100; ++a) {
        const QString text = QStringLiteral("sRGBColor:{12,34,56,%1}").arg(a);
        for (bool srgb : {true, false}) {
            const auto c = fromString(text, srgb);
            ASSERT_TRUE(c);
            const auto back = toStringValue(*c, text);
            ASSERT_TRUE(back);
            // The comma belongs to the comparison: without it an alpha of 15 would pass for 5.
            // Only the end of the text is compared here, for both readings; the whole text must
            // match for the sRGB one.
            EXPECT_TRUE(back->endsWith(QStringLiteral(",%1}").arg(a))) << back->toStdString();
        }
        EXPECT_EQ(toStringValue(*fromString(text, true), text), text);
    }
}

TEST(HexText, readsEveryLengthAndRefusesOthers)
{
    // Three and four digits are doubled, so "8" means 0x88 and not 0x80. With four or eight digits
    // the alpha comes first: "8F00" is alpha 88, red FF, green 00, blue 00.
    expectColor(colorWithHexString("#f80"), 1, 0x88 / 255.0, 0, 1, Color::Space::SRGB);
    expectColor(colorWithHexString("80FF0000"), 1, 0, 0, 0x80 / 255.0, Color::Space::SRGB);
    expectColor(colorWithHexString("8F00"), 1, 0, 0, 0x88 / 255.0, Color::Space::SRGB);
    expectColor(colorWithHexString("00ff7f"), 0, 1, 0x7f / 255.0, 1, Color::Space::SRGB);
    // The length is judged after the hash is gone, so "#12345" counts as five digits. Nothing is
    // padded or cut to fit.
    for (const char *bad : {"#12345", "", "#", "1234567", "123456789"})
        EXPECT_FALSE(colorWithHexString(QLatin1String(bad))) << bad;
}

TEST(HexText, readsEitherCaseAnyHashesAndStopsAtANonDigit)
{
    // Components are exactly the scanned integer over 255: the colour list writes them in full.
    const auto c = [](int r, int g, int b, int a) {
        return Color::srgb(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
    };
    // The length counts every remaining character, digit or not, which is why "12345G" is split
    // into pairs 12, 34 and 5G. A pair that yields no number gives 0 for that component and leaves
    // the others alone. Comparison is exact, so a component computed in single precision would
    // fail.
    const struct
    {
        const char *text;
        Color expected;
    } cases[] = {
        {"#AbCdEf", c(0xAB, 0xCD, 0xEF, 255)},
        {"abcdef", c(0xAB, 0xCD, 0xEF, 255)},
        {"#8fA0", c(0xFF, 0xAA, 0x00, 0x88)},
        {"#80ff7f01", c(0xFF, 0x7F, 0x01, 0x80)},
        {"09f", c(0x00, 0x99, 0xFF, 255)},
        {"##ABC", c(0xAA, 0xBB, 0xCC, 255)}, // every "#" goes
        {"A#B#C#", c(0xAA, 0xBB, 0xCC, 255)},
        {"12345G", c(0x12, 0x34, 0x05, 255)}, // the scan of "5G" stops at the G
        {"12 3FF", c(0x12, 0x00, 0xFF, 255)}, // " 3": nothing scanned
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(colorWithHexString(QLatin1String(text)), expected) << text;
}

TEST(HexText, writesUpperCaseInEachOrder)
{
    const Color red = Color::srgb(1, 0, 0, 1);
    EXPECT_EQ(hexadecimalValueOfAnNSColor(red), QStringLiteral("FF0000"));
    // The two eight-digit forms differ in where alpha stands: first here, last in
    // getRGBAHexadecimalValue. Only the alpha-first form matches the order colorWithHexString
    // reads.
    EXPECT_EQ(hexadecimalValueOfAnNSColorWithAlphaChannel(red), QStringLiteral("FFFF0000"));
    EXPECT_EQ(getRGBAHexadecimalValue(red), QStringLiteral("FF0000FF"));
    // 10 must be padded to "0A"; a bare "A" would shorten the text and shift the digits after it.
    EXPECT_EQ(hexadecimalValueOfAnNSColor(Color::srgb(0.5, 10 / 255.0, 171 / 255.0)),
              QStringLiteral("800AAB"));
    // A grey is converted to sRGB before writing, and its alpha of 0.5 rounds to 128, which is 80
    // in hexadecimal.
    EXPECT_EQ(getRGBAHexadecimalValue(Color::grey(1.0, 0.5)), QStringLiteral("FFFFFF80"));
}

TEST(AlternatingRows, twoFixedCalibratedColours)
{
    const auto rows = controlAlternatingRowBackgroundColors();
    // The components are single-precision values widened to double. 0.18f is not equal to 0.18, so
    // plain double literals would fail this exact comparison.
    EXPECT_EQ(rows[0], Color::calibrated(double(0.18f), double(0.184f), double(0.192f), 1.0));
    EXPECT_EQ(rows[1], Color::calibrated(double(0.173f), double(0.173f), double(0.173f), 1.0));
}

TEST(ColourStrings, whiteSpaceBeforeANumberIsSkippedOnReading)
{
    struct Case
    {
        const char *text;
        double r, g, b, a;
    };
    // The tab, line feed, carriage return, vertical tab and form feed are each tried ahead of a
    // number. In the image kinds the white space follows the comma that ends a name or a field, so
    // it must not be taken for part of either.
    const Case cases[] = {
        {"sRGBColor:{255,\t128,0,100}", 1, 128 / 255.0, 0, 1},
        {"sRGBColor:{\n255,\r128,\v0,\f100}", 1, 128 / 255.0, 0, 1},
        {"rgba(255,0,0,\t0.5)", 1, 0, 0, 0.5},
        {"GrayColor:{\t51,\t100}", 0.2, 0.2, 0.2, 1},
        {"CharacterWhiteImage:{A,\t13,\t0.25}", 0.25, 0.25, 0.25, 1},
        {"SystemSymbolRGBImage:{gear,\t13,\t1,\t2,\t0.1,\t0.2,\t0.3}", 0.1, 0.2, 0.3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        expectColor(fromString(QLatin1String(c.text), true), c.r, c.g, c.b, c.a, Color::Space::SRGB);
    }
}

// Plain short texts are read from a copy on the stack, others through a UTF-8 conversion: both
// must drop the spaces and read the same colour.
TEST(ColourStrings, longAndNonAsciiTextsReadAsPlainOnes)
{
    const QString spaces(600, QLatin1Char(' '));
    struct Case
    {
        QString text;
        double r, g, b, a;
    };
    // The spaces also fall inside the kind's name, so they have to go before the kind is matched.
    // The 600 spaces make a long text out of a short colour; the accented letter and the note make
    // a short text non-ASCII.
    const Case cases[] = {
        {QStringLiteral("sRGB") + spaces + QStringLiteral("Color:{255,128,0,100}"), 1, 128 / 255.0, 0, 1},
        {QStringLiteral("Gray Color:{51,100}") + spaces, 0.2, 0.2, 0.2, 1},
        {QStringLiteral("Character White Image:{\u00e9, 13, 0.25}"), 0.25, 0.25, 0.25, 1},
        {QStringLiteral("SystemSymbolRGBImage:{\u266a, 13, 1, 2, 0.1, 0.2, 0.3}"), 0.1, 0.2, 0.3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        expectColor(fromString(c.text, true), c.r, c.g, c.b, c.a, Color::Space::SRGB);
    }
    // The strict check drops spaces too, so 200 of them before the closing brace do not make this
    // string too long or incomplete.
    EXPECT_TRUE(isWholeColorString(QStringLiteral("GrayColor:{51,100") + QString(200, QLatin1Char(' ')) +
                                   QLatin1Char('}')));
    EXPECT_TRUE(isWholeColorString(QStringLiteral("Character White Image:{\u00e9,13.0,0.25}")));
}

TEST(ColourStrings, rewritingCarriesSizeSettingsAndNamesThroughWhole)
{
    const Color red = Color::srgb(1, 0, 0, 1);
    struct Case
    {
        QString replaced;
        QString expected;
    };
    // The names cover two, three and four bytes of UTF-8, and the emoji is also two UTF-16 units;
    // cutting at a byte or a single unit would damage it. Spaces and tabs around the settings
    // disappear, and only the colour fields change: "gear", size 13 and settings 1 and 2 come
    // through.
    const Case cases[] = {
        {"SystemSymbolWhiteImage:{gear, 13, 1, 2, 0.5}",
         "SystemSymbolRGBImage:{gear,13.000,1,2,1.000,0.000,0.000}"},
        {"CustomSymbolWhiteImage:{knob,\t9,\t0,\t1,\t0.5}",
         "CustomSymbolRGBImage:{knob,9.000,0,1,1.000,0.000,0.000}"},
        {"SystemSymbolRGBImage:{gear, 13, 1, 2, 0.1, 0.2, 0.3}",
         "SystemSymbolRGBImage:{gear,13.000,1,2,1.000,0.000,0.000}"},
        {"CharacterWhiteImage:{A, 13.000, 0.750}", "CharacterRGBImage:{A,13.000,1.000,0.000,0.000}"},
        {QString::fromUtf8("CharacterWhiteImage:{☾,13,0.5}"),
         QString::fromUtf8("CharacterRGBImage:{☾,13.000,1.000,0.000,0.000}")},
        {QString::fromUtf8("CharacterRGBImage:{é,11,0,0,0}"),
         QString::fromUtf8("CharacterRGBImage:{é,11.000,1.000,0.000,0.000}")},
        {QString::fromUtf8("CharacterWhiteImage:{😀,13,0.5}"),
         QString::fromUtf8("CharacterRGBImage:{😀,13.000,1.000,0.000,0.000}")},
        {QString::fromUtf8("SystemSymbolWhiteImage:{moon·☾,13,1,2,0.5}"),
         QString::fromUtf8("SystemSymbolRGBImage:{moon·☾,13.000,1,2,1.000,0.000,0.000}")},
        {QString::fromUtf8("CustomSymbolRGBImage:{☾,9,0,1,0.1,0.2,0.3}"),
         QString::fromUtf8("CustomSymbolRGBImage:{☾,9.000,0,1,1.000,0.000,0.000}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replaced.toStdString());
        EXPECT_EQ(toStringValue(red, c.replaced), c.expected);
    }
    // A character outside Latin-1 does not throw the reading of the fields after it off.
    expectColor(fromString(QString::fromUtf8("CharacterRGBImage:{☾,13.000,0.100,0.200,0.300}"), true), 0.1,
                0.2, 0.3, 1, Color::Space::SRGB);
}

TEST(ColourStrings, componentsOutsideTheirRangeAreClampedWhenWritten)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        Color color;
        const char *replaced;
        const char *expected;
    };
    // NaN is written as 0, as are values below the range, and values above it become the kind's
    // maximum: 255 for a byte, 100 for a percentage, 1.000 for an image component. Converting an
    // infinity or NaN to an integer is undefined in C++, so clamping has to come first.
    const Case cases[] = {
        {Color::srgb(nan, nan, nan, nan), "sRGBColor:{1,1,1,1}", "sRGBColor:{0,0,0,0}"},
        {Color::srgb(inf, -inf, 2, inf), "sRGBColor:{1,1,1,1}", "sRGBColor:{255,0,255,100}"},
        {Color::srgb(inf, nan, -1, -inf), "sRGBByteColor:{1,1,1,1}", "sRGBByteColor:{255,0,0,0}"},
        {Color::srgb(inf, nan, 0.5, 1), "CharacterWhiteImage:{A,13,0.5}",
         "CharacterRGBImage:{A,13.000,1.000,0.000,0.500}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(toStringValue(c.color, QLatin1String(c.replaced)), QLatin1String(c.expected));
    }
    // In alpha, red, green, blue order: NaN gives 00, NaN gives 00, infinity gives FF and minus
    // infinity gives 00.
    EXPECT_EQ(hexadecimalValueOfAnNSColorWithAlphaChannel(Color::srgb(nan, inf, -inf, nan)), "0000FF00");
}

TEST(ColourStrings, onlyWholePrintableShortStringsOfAHostKindAreWhole)
{
    // With 199 letters the longest RGB row below is 273 characters and is accepted; one more
    // letter makes 274 and is refused. The size and settings in those rows use their widest forms,
    // down to the smallest int.
    const QString longName(199, QLatin1Char('n'));
    struct Case
    {
        QString text;
        bool whole;
    };
    // Several refused rows are readable by fromString: a missing alpha, a tab before a number and
    // the rgba form all give a colour there. Here each field must be present, nothing may follow
    // the closing brace, a character image names exactly one character, and a symbol name can
    // neither be missing nor contain a closing brace.
    const Case cases[] = {
        {"sRGBColor:{1,2,3,100}", true},
        {"sRGBColor:{1, 2, 3, 100}", true},
        {"sRGBByteColor:{0,0,0,255}", true},
        {"GrayColor:{128,50}", true},
        {"CGColorRefsRGBColor:{10,20,30,40}", true},
        {"CharacterWhiteImage:{A,13.0,0.25}", true},
        {QString::fromUtf8("CharacterRGBImage:{☾,13.000,1.000,0.500,0.000}"), true},
        {"SystemSymbolWhiteImage:{gear,13.000,1,2,0.750}", true},
        {"CustomSymbolRGBImage:{knob,9.000,0,1,0.100,0.200,0.300}", true},
        {"CustomSymbolWhiteImage:{" + longName + ",9999.999,-2147483648,-2147483648,1.000}", true},
        {"CustomSymbolRGBImage:{" + longName + ",9999.999,-2147483648,-2147483648,1.000,1.000,1.000}", true},
        {"CustomSymbolRGBImage:{" + longName + "n,9999.999,-2147483648,-2147483648,1.000,1.000,1.000}",
         false},
        {"sRGBColor:{1,2,3,100}\x01\x02", false},
        {"sRGBColor:{1,2,3,100}" + QString(1 << 20, QLatin1Char('x')), false},
        {"sRGBColor:{1,2,3,100}trailing", false},
        {"sRGBColor:{1,2,3,100", false},
        {"sRGBColor:{1,2,3}", false},
        {"sRGBColor:{1,2,3,x}", false},
        {"sRGBColor:{1,\t2,3,100}", false}, // readable, but not printable
        {QString::fromUtf8("sRGBColor:{1,2,3,100}\u200b"), false},
        {"CharacterWhiteImage:{,,13,0.5}", false},
        {"CharacterWhiteImage:{AB,13,0.5}", false},
        {"SystemSymbolWhiteImage:{,13,1,2,0.5}", false},
        {"SystemSymbolWhiteImage:{a}b,13,1,2,0.5}", false},
        {"rgba(1,2,3,0.5)", false},
        {"AssetRef:Colors.A", false},
        {"", false},
    };
    for (const Case &c : cases) {
        // Shortened because one case is over a million characters long and would flood a failure
        // message.
        SCOPED_TRACE(c.text.left(80).toStdString());
        EXPECT_EQ(isWholeColorString(c.text), c.whole);
    }
}

// Texts for the host files: every character printable (controls and format characters are not)
// and at most kMaxColorStringBytes bytes of UTF-8, whatever the mix of ASCII and other characters.
TEST(ColourStrings, printableAndShortCountsBytesAndRefusesControls)
{
    const QString e = QString(QChar(0xE9)); // two bytes in UTF-8
    struct Case
    {
        const char *name;
        QString text;
        bool accepted;
    };
    // The limit counts bytes, not characters: half as many two-byte letters fit, and one more is
    // over whether the limit is odd or even. The last row has one character fewer than that limit
    // plus a two-byte letter, so it holds exactly the allowed number of characters and fails on
    // its bytes alone.
    const Case cases[] = {
        {"empty", QString(), true},
        {"colour string", QStringLiteral("sRGBColor:{1,2,3,100}"), true},
        {"space and tilde", QStringLiteral(" ~"), true},
        {"tab", QStringLiteral("a\tb"), false},
        {"delete", QStringLiteral("a") + QChar(0x7F), false},
        {"C1 control", QStringLiteral("a") + QChar(0x85), false},
        {"zero-width space (a format character)", QStringLiteral("a") + QChar(0x200B), false},
        {"longest ASCII", QString(HexString::kMaxColorStringBytes, QChar('a')), true},
        {"ASCII one too long", QString(HexString::kMaxColorStringBytes + 1, QChar('a')), false},
        {"longest two-byte", QString(HexString::kMaxColorStringBytes / 2, QChar(0xE9)), true},
        {"two-byte one too long", QString(HexString::kMaxColorStringBytes / 2 + 1, QChar(0xE9)), false},
        {"ASCII then two-byte, one byte too long",
         QString(HexString::kMaxColorStringBytes - 1, QChar('a')) + e, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexString::isPrintableAndShort(c.text), c.accepted) << c.name;
}
