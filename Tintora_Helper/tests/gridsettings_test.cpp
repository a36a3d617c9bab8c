/*
 * Exercises GridSettings against one real plist file on disk, which is the state shared by the
 * tests that read or write settings. A typical test puts the file into a known state, either
 * through plist directly or by seeding, calls GridSettings, then reads the result back through
 * plist instead of GridSettings::load, so a fault in its reading cannot hide one in its writing.
 * The expected defaults are spelled out by hand here and compared for value and type. Seeding
 * comes before switching in most tests because it fills both the top-level values and the per-mode
 * entries that a switch exchanges.
 */
#include "common/exchangepaths.h"
#include "foundation/plistio.h"
#include "gridsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

const QString kModeParams = QStringLiteral("modeParams");
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Binary, so that values an XML file cannot spell (NaN, infinities) reach the reader as a
// hand-edited file could hold them.
void writeSettings(const PlistDict &settings, plist::Format format = plist::Format::Xml)
{
    // The folder may not exist yet, because a test can call this before GridSettings has written
    // anything.
    QDir().mkpath(QFileInfo(GridSettings::url()).absolutePath());
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but runs
    // on with whatever file is there.
    ASSERT_TRUE(plist::writeFile(GridSettings::url(), settings, format));
}

// A missing or unreadable file gives an empty dictionary, so a write that failed shows up as
// absent keys in the caller's comparison.
PlistDict readSettings()
{
    return plist::readDictionaryFile(GridSettings::url()).value_or(PlistDict());
}

// The file exactly as stored, for checks that parsed values cannot make: whether it was rewritten
// and which format it has. Empty when the file cannot be opened.
QByteArray fileBytes()
{
    QFile file(GridSettings::url());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Equal keys, equal values and equal types all the way down: an integer where a real belongs
// changes what the bundle reads.
void expectExactly(const PlistDict &actual, const PlistDict &expected, const QString &where = QString())
{
    // The loop below walks only the expected keys, so this size check is what catches a key that
    // should not be there. The message lists the keys actually found.
    EXPECT_EQ(actual.size(), expected.size())
        << qPrintable(where) << " keys " << qPrintable(actual.keys().join(u','));
    for (const auto &[key, value] : expected) {
        SCOPED_TRACE((where + QLatin1Char('/') + key).toStdString());
        // Inside a nested dictionary this ends only that level of the recursion; the levels above
        // go on with their remaining keys.
        ASSERT_TRUE(actual.contains(key));
        const PlistValue &got = actual.value(key);
        // Ends this level on a mismatch, so toDict() below is reached only when both sides are
        // dictionaries.
        ASSERT_EQ(got.type(), value.type()) << got.debugText().toStdString();
        if (value.isDict())
            expectExactly(got.toDict(), value.toDict(), where + QLatin1Char('/') + key);
        else
            EXPECT_EQ(got, value);
    }
}

// Four opacities shared by all modes plus one slider key of the mode's own, here lineGray. The
// values must stay reals: writing 1 for 1.0 would make expectExactly fail on the type.
const PlistDict kMode0{{QStringLiteral("masterOpacity"), 0.3},
                       {QStringLiteral("barOpacity"), 0.7},
                       {QStringLiteral("beatOpacity"), 0.35},
                       {QStringLiteral("divOpacity"), 0.25},
                       {QStringLiteral("lineGray"), 1.0}};
const PlistDict kMode1{{QStringLiteral("masterOpacity"), 0.3},
                       {QStringLiteral("barOpacity"), 0.7},
                       {QStringLiteral("beatOpacity"), 0.35},
                       {QStringLiteral("divOpacity"), 0.25},
                       {QStringLiteral("adaptiveStrength"), 0.5}};
// The only mode with its own barOpacity and beatOpacity, 1.0 and 0.5 against 0.7 and 0.35. Tests
// that enter mode 2 can therefore see the shared keys change, not just the slider key.
const PlistDict kMode2{{QStringLiteral("masterOpacity"), 0.3},
                       {QStringLiteral("barOpacity"), 1.0},
                       {QStringLiteral("beatOpacity"), 0.5},
                       {QStringLiteral("divOpacity"), 0.25},
                       {QStringLiteral("tintVibrance"), 1.0}};

// Modes are keyed by their number as text, since dictionary keys are strings.
PlistDict allModeDefaults()
{
    return {{QStringLiteral("0"), kMode0}, {QStringLiteral("1"), kMode1}, {QStringLiteral("2"), kMode2}};
}

PlistDict firstRunContent()
{
    PlistDict content{{QStringLiteral("enabled"), false},    {QStringLiteral("barEnabled"), true},
                      {QStringLiteral("beatEnabled"), true}, {QStringLiteral("divEnabled"), true},
                      {QStringLiteral("colorMode"), 0},      {kModeParams, allModeDefaults()}};
    // The values of the active mode also lie at the top level. With colorMode 0 these are the five
    // of kMode0, which makes eleven top-level keys in all.
    for (const auto &[key, value] : kMode0)
        content.insert(key, value);
    return content;
}

} // namespace

TEST(GridSettings, url_isTheFileTheBundleWatches)
{
    // A path asked for under another data folder must not stick once the folder is back.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // This changes the environment of the whole process, so it has to be undone before any later
    // test asks for the path. The check that follows is an EXPECT, which does not leave the test,
    // so the restore runs even when it fails.
    qputenv("XDG_DATA_HOME", dataHome + "/elsewhere");
    EXPECT_EQ(GridSettings::url(), exchange::gridSettingsFile());
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(GridSettings::url(), exchange::gridSettingsFile());
    EXPECT_TRUE(GridSettings::url().endsWith(QStringLiteral("/Tintora/grid-settings.plist")));
}

TEST(GridSettings, getters_returnTheirDefaults_whenThereIsNoFile)
{
    EXPECT_TRUE(GridSettings::load().isEmpty());
    // Asking with both fallbacks shows that the caller's value comes back, not a fixed one.
    EXPECT_TRUE(GridSettings::boolValue(QStringLiteral("enabled"), true));
    EXPECT_FALSE(GridSettings::boolValue(QStringLiteral("enabled"), false));
    EXPECT_EQ(GridSettings::doubleValue(QStringLiteral("barOpacity"), 0.7), 0.7);
    EXPECT_EQ(GridSettings::intValue(QStringLiteral("colorMode"), 2), 2);
    EXPECT_FALSE(QFileInfo::exists(GridSettings::url())); // reading never creates the file
}

TEST(GridSettings, load_isEmpty_whenTheFileIsNoDictionary)
{
    // In order: bytes that do not parse, a well-formed plist whose root is an array, and a file of
    // zero length.
    const QByteArray cases[] = {
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>",
        "",
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        QDir().mkpath(QFileInfo(GridSettings::url()).absolutePath());
        QFile file(GridSettings::url());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the bytes to disk before load() opens the same path.
        file.close();
        EXPECT_TRUE(GridSettings::load().isEmpty());
        EXPECT_EQ(GridSettings::doubleValue(QStringLiteral("barOpacity"), 0.7), 0.7);
    }
}

TEST(GridSettings, seeding_writesTheFirstRunContent_whenThereIsNoFile)
{
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded()); // also creates the missing folder
    expectExactly(readSettings(), firstRunContent());
    // expectExactly compares parsed values and says nothing about the format, so the XML prefix is
    // checked on the raw bytes.
    EXPECT_TRUE(fileBytes().startsWith("<?xml"));
    // The sliders of modes 1 and 2 exist only inside modeParams after a first run, and the widths
    // are not written at all.
    for (const char *absent : {"barWidth", "beatWidth", "divWidth", "adaptiveStrength", "tintVibrance"})
        EXPECT_FALSE(readSettings().contains(QLatin1String(absent))) << absent;
}

TEST(GridSettings, seeding_treatsAnUnreadableOrEmptyFileAsFirstRun)
{
    // One file does not parse, the other is a valid plist with no keys. The second round also
    // replaces the complete file that the first one seeded.
    for (const QByteArray &bytes : {QByteArray("garbage"), plist::serialize(PlistDict())}) {
        SCOPED_TRACE(bytes.toStdString());
        QDir().mkpath(QFileInfo(GridSettings::url()).absolutePath());
        QFile file(GridSettings::url());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
        expectExactly(readSettings(), firstRunContent());
    }
}

TEST(GridSettings, seeding_writesNothing_whenModeParamsHoldsAnyValue)
{
    // Presence of the key alone decides, whatever its type: an empty dictionary, a string or false
    // stops the seeding as surely as a full table would. The call still returns true, as having
    // nothing to do is not a failure.
    const PlistValue values[] = {PlistDict(), PlistValue(QStringLiteral("x")), PlistValue(qint64(3)),
                                 PlistValue(PlistArray()), PlistValue(false)};
    for (const PlistValue &value : values) {
        SCOPED_TRACE(value.debugText().toStdString());
        // Other keys are missing too; they stay missing.
        writeSettings({{kModeParams, value}, {QStringLiteral("barOpacity"), 0.9}});
        // Bytes are compared, not parsed values, so even a rewrite that changed only the layout
        // would fail.
        const QByteArray before = fileBytes();
        EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST(GridSettings, seeding_repairsAFileWithoutModeParams)
{
    writeSettings({{QStringLiteral("colorMode"), 1},
                   {QStringLiteral("barOpacity"), 0.9},
                   {QStringLiteral("barWidth"), 2.0},
                   {QStringLiteral("enabled"), true}});
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
    // The stored barOpacity of 0.9 gives way to mode 1's 0.7, while barWidth and enabled survive.
    // Keys such as beatEnabled that were missing are not added, which the size check in
    // expectExactly enforces.
    PlistDict expected{{QStringLiteral("colorMode"), 1},
                       {QStringLiteral("barWidth"), 2.0},
                       {QStringLiteral("enabled"), true},
                       {kModeParams, allModeDefaults()}};
    for (const auto &[key, value] : kMode1)
        expected.insert(key, value);
    expectExactly(readSettings(), expected);
}

// The mode whose defaults the repair writes: stored modes outside 0...2 clamp, numbers without an
// integer value and other types count as mode 0, and the stored value itself is never rewritten.
TEST(GridSettings, seeding_clampsTheStoredMode_andLeavesItAsStored)
{
    struct Case
    {
        const char *name;
        PlistValue stored;
        // A reference is enough because the tables are constants at namespace scope and outlive
        // the cases.
        const PlistDict &defaults;
    };
    // 7 clamps to 2 and -3 to 0, while 1.9 is cut to 1. The text "2" is not parsed and counts as
    // 0. For 1 << 40 the clamp has to happen before narrowing: its low 32 bits are all zero, so
    // cutting it to an int first would give mode 0 instead of 2.
    const Case cases[] = {
        {"7", PlistValue(7), kMode2},
        {"-3", PlistValue(-3), kMode0},
        {"text", PlistValue(QStringLiteral("2")), kMode0},
        {"real 1.9", PlistValue(1.9), kMode1},
        {"real 1e300 saturates", PlistValue(1e300), kMode2},
        {"real -1e300 saturates", PlistValue(-1e300), kMode0},
        {"integer beyond int", PlistValue(qint64(1) << 40), kMode2},
        {"NaN", PlistValue(kNaN), kMode0},
        {"+inf", PlistValue(kInf), kMode0},
        {"-inf", PlistValue(-kInf), kMode0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole file, so modeParams is gone again and each case triggers the repair
        // anew.
        writeSettings({{QStringLiteral("colorMode"), c.stored}}, plist::Format::Binary);
        EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
        const PlistDict settings = readSettings();
        for (const auto &[key, value] : c.defaults)
            EXPECT_EQ(settings.value(key), value) << qPrintable(key);
        const PlistValue &mode = settings.value(QStringLiteral("colorMode"));
        EXPECT_EQ(mode.type(), c.stored.type());
        // NaN is unequal even to itself, so the non-finite reals need their own comparison: isnan
        // for NaN, plain equality for the infinities.
        if (!c.stored.isReal() || std::isfinite(c.stored.toDouble()))
            EXPECT_EQ(mode, c.stored);
        else
            EXPECT_TRUE(std::isnan(c.stored.toDouble()) ? std::isnan(mode.toDouble())
                                                        : mode.toDouble() == c.stored.toDouble());
        // The stored mode selects only the top-level values; the table gets the defaults of all
        // three modes in every case.
        expectExactly(settings.value(kModeParams).toDict(), allModeDefaults());
    }
}

TEST(GridSettings, modeTables_treatEveryOtherModeAsGreyscale)
{
    struct Case
    {
        int mode;
        const PlistDict &defaults;
        const char *sliderKey;
    };
    // Unlike the repair, which clamps, these lookups fall back to mode 0. Mode 7 gives the mode-2
    // defaults when seeding but the mode-0 table and lineGray here.
    const Case cases[] = {{0, kMode0, "lineGray"},     {1, kMode1, "adaptiveStrength"},
                          {2, kMode2, "tintVibrance"}, {7, kMode0, "lineGray"},
                          {-1, kMode0, "lineGray"},    {INT_MAX, kMode0, "lineGray"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        expectExactly(GridSettings::modeDefaults(c.mode), c.defaults);
        EXPECT_EQ(GridSettings::modeSliderKey(c.mode), QLatin1String(c.sliderKey));
        // QStringList equality includes the order, so the slider key must come last.
        EXPECT_EQ(GridSettings::modeKeys(c.mode),
                  QStringList({QStringLiteral("masterOpacity"), QStringLiteral("barOpacity"),
                               QStringLiteral("beatOpacity"), QStringLiteral("divOpacity"),
                               QLatin1String(c.sliderKey)}));
    }
}

TEST(GridSettings, switchMode_keepsTheLeavingValues_andBringsInTheEnteringOnes)
{
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
    EXPECT_TRUE(GridSettings::switchMode(0, 2));
    const PlistDict settings = readSettings();
    expectExactly(settings.value(kModeParams).toDict().value(QStringLiteral("0")).toDict(), kMode0);
    for (const auto &[key, value] : kMode2)
        EXPECT_EQ(settings.value(key), value) << qPrintable(key);
    EXPECT_EQ(settings.value(QStringLiteral("lineGray")), PlistValue(1.0)); // left at the top level
    // The type is checked on its own because the mode has to be stored as an integer, not a real.
    EXPECT_EQ(settings.value(QStringLiteral("colorMode")).type(), PlistValue::Type::Integer);
    EXPECT_EQ(settings.value(QStringLiteral("colorMode")), PlistValue(2));
    EXPECT_EQ(settings.value(QStringLiteral("enabled")), PlistValue(false));
}

TEST(GridSettings, switchMode_storesOnlyTheKeysPresent_whenTheSliderValueIsMissing)
{
    // The four values differ from mode 1's defaults, so the entry checked below can only come from
    // this file. adaptiveStrength is absent, and its default of 0.5 must not be filled in when the
    // mode is left.
    writeSettings({{QStringLiteral("colorMode"), 1},
                   {QStringLiteral("masterOpacity"), 0.4},
                   {QStringLiteral("barOpacity"), 0.6},
                   {QStringLiteral("beatOpacity"), 0.3},
                   {QStringLiteral("divOpacity"), 0.2}});
    EXPECT_TRUE(GridSettings::switchMode(1, 2));
    const PlistDict settings = readSettings();
    expectExactly(settings.value(kModeParams).toDict().value(QStringLiteral("1")).toDict(),
                  {{QStringLiteral("masterOpacity"), 0.4},
                   {QStringLiteral("barOpacity"), 0.6},
                   {QStringLiteral("beatOpacity"), 0.3},
                   {QStringLiteral("divOpacity"), 0.2}});
    // No entry for mode 2 yet: its defaults come in.
    for (const auto &[key, value] : kMode2)
        EXPECT_EQ(settings.value(key), value) << qPrintable(key);
}

TEST(GridSettings, switchMode_awayAndBack_restoresTheLeftValues)
{
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
    // None of these equals the mode-0 default. The 0.0 would expose code that takes zero for a
    // missing value.
    const PlistDict mine{{QStringLiteral("masterOpacity"), 0.61},
                         {QStringLiteral("barOpacity"), 0.123},
                         {QStringLiteral("beatOpacity"), 0.0},
                         {QStringLiteral("divOpacity"), 1.0},
                         {QStringLiteral("lineGray"), 0.42}};
    // set() touches the top level only, so the entry for mode 0 still holds the defaults until the
    // switch below copies these values into it.
    for (const auto &[key, value] : mine)
        EXPECT_TRUE(GridSettings::set(key, value));
    EXPECT_TRUE(GridSettings::switchMode(0, 1));
    EXPECT_TRUE(GridSettings::set(QStringLiteral("barOpacity"), 0.99)); // a change made in mode 1
    // Saves 0.99 under "1" and brings back 0.123 from "0", so neither mode's barOpacity leaks into
    // the other.
    EXPECT_TRUE(GridSettings::switchMode(1, 0));
    const PlistDict settings = readSettings();
    for (const auto &[key, value] : mine)
        EXPECT_EQ(settings.value(key), value) << qPrintable(key);
    EXPECT_EQ(settings.value(kModeParams)
                  .toDict()
                  .value(QStringLiteral("1"))
                  .toDict()
                  .value(QStringLiteral("barOpacity")),
              PlistValue(0.99));
    EXPECT_EQ(settings.value(QStringLiteral("colorMode")), PlistValue(0));
}

TEST(GridSettings, switchMode_fromAnOutOfRangeMode_keepsItsValuesUnderItsNumber)
{
    writeSettings({{QStringLiteral("colorMode"), 7}, {QStringLiteral("masterOpacity"), 0.5}});
    // The repair clamps 7 to 2, so masterOpacity goes from 0.5 to 0.3 and tintVibrance is written
    // as the slider.
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded()); // writes the mode-2 defaults, keeps 7
    // The leaving mode is stored under its own number, not the clamped one. tintVibrance is at the
    // top level but is not among mode 7's keys, so four values are saved.
    EXPECT_TRUE(GridSettings::switchMode(7, 0));
    const PlistDict params = readSettings().value(kModeParams).toDict();
    ASSERT_TRUE(params.contains(QStringLiteral("7")));
    // 7's slider key is lineGray, which the repair did not write.
    expectExactly(params.value(QStringLiteral("7")).toDict(), {{QStringLiteral("masterOpacity"), 0.3},
                                                               {QStringLiteral("barOpacity"), 1.0},
                                                               {QStringLiteral("beatOpacity"), 0.5},
                                                               {QStringLiteral("divOpacity"), 0.25}});
    EXPECT_EQ(readSettings().value(QStringLiteral("colorMode")), PlistValue(0));
}

TEST(GridSettings, switchMode_toTheSameMode_keepsTheTopLevel)
{
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
    EXPECT_TRUE(GridSettings::set(QStringLiteral("barOpacity"), 0.11));
    // The leaving values must be stored before the entering ones are read. The entry "0" still
    // holds the seeded 0.7, and reading it first would put 0.7 back over the 0.11 just set.
    EXPECT_TRUE(GridSettings::switchMode(0, 0));
    const PlistDict settings = readSettings();
    EXPECT_EQ(settings.value(QStringLiteral("barOpacity")), PlistValue(0.11));
    EXPECT_EQ(settings.value(kModeParams)
                  .toDict()
                  .value(QStringLiteral("0"))
                  .toDict()
                  .value(QStringLiteral("barOpacity")),
              PlistValue(0.11));
}

TEST(GridSettings, set_changesOneKey_andLeavesTheRest)
{
    EXPECT_TRUE(GridSettings::seedDefaultsIfNeeded());
    // 3 * 0.1 is 0.30000000000000004 as a double, not 0.3, so a writer that rounds to fewer than
    // 17 significant digits would lose it.
    EXPECT_TRUE(GridSettings::set(QStringLiteral("barWidth"), 3 * 0.1));
    EXPECT_TRUE(GridSettings::set(QStringLiteral("enabled"), true));
    // barWidth is a new key and enabled replaces the seeded false. Everything else, modeParams
    // included, must stay as seeded.
    PlistDict expected = firstRunContent();
    expected.insert(QStringLiteral("barWidth"), 3 * 0.1);
    expected.insert(QStringLiteral("enabled"), true);
    expectExactly(readSettings(), expected);
    EXPECT_EQ(readSettings().value(QStringLiteral("barWidth")).toDouble(), 3 * 0.1); // the exact double
}

TEST(GridSettings, typedGetters_takeOnlyTheirTypes_andNeverTrap)
{
    writeSettings({{QStringLiteral("real 1.9"), 1.9},
                   {QStringLiteral("real -1.9"), -1.9},
                   {QStringLiteral("integer 5"), 5},
                   {QStringLiteral("text"), QStringLiteral("1")},
                   {QStringLiteral("bool"), true},
                   {QStringLiteral("NaN"), kNaN},
                   {QStringLiteral("inf"), kInf},
                   {QStringLiteral("-inf"), -kInf},
                   {QStringLiteral("1e300"), 1e300},
                   {QStringLiteral("-1e300"), -1e300}},
                  plist::Format::Binary);
    struct Case
    {
        const char *key;
        int asInt; // fallback 42
    };
    // Reals are cut toward zero, so -1.9 gives -1 where rounding down would give -2. Finite reals
    // beyond int saturate, since converting them directly is undefined behaviour in C++. NaN, the
    // infinities, text and a missing key give the fallback.
    const Case ints[] = {{"real 1.9", 1},    {"real -1.9", -1},  {"integer 5", 5}, {"text", 42},
                         {"NaN", 42},        {"inf", 42},        {"-inf", 42},     {"missing", 42},
                         {"1e300", INT_MAX}, {"-1e300", INT_MIN}};
    for (const Case &c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GridSettings::intValue(QLatin1String(c.key), 42), c.asInt);
    }
    EXPECT_EQ(GridSettings::doubleValue(QStringLiteral("text"), 0.25), 0.25);
    // An integer is accepted where a double is asked for, but the text "1" above is not parsed.
    EXPECT_EQ(GridSettings::doubleValue(QStringLiteral("integer 5"), 0.25), 5.0);
    EXPECT_EQ(GridSettings::doubleValue(QStringLiteral("real 1.9"), 0.25), 1.9);
    // NaN passes through here, whereas intValue answers it with the fallback. A caller of
    // doubleValue has to be ready for it.
    EXPECT_TRUE(std::isnan(GridSettings::doubleValue(QStringLiteral("NaN"), 0.25)));
    EXPECT_FALSE(GridSettings::boolValue(QStringLiteral("text"), false));
    EXPECT_TRUE(GridSettings::boolValue(QStringLiteral("text"), true));
    // A nonzero integer does not count as true; only a stored boolean is taken.
    EXPECT_FALSE(GridSettings::boolValue(QStringLiteral("integer 5"), false));
    // The fallback is the opposite of the stored value, so true can only have come from the file.
    EXPECT_TRUE(GridSettings::boolValue(QStringLiteral("bool"), false));
}
