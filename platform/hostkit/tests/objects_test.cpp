// Strings, numbers, values, collections, data and blocks: formats, equality as dictionaries rely
// on it, refused nils and indices, and property-list round trips.

#include "hostkit/objects.h"

#include <gtest/gtest.h>
#include <limits>

using namespace rt;
using hk::Obj;

namespace {

// Registration runs before each lookup, so a test finds the classes even when it runs alone or
// first.
Class *cls(const char *name)
{
    hk::ensureRegistered();
    return lookUpClass(name);
}

// The selector comes in as text, so one helper serves each class method that takes a format
// followed by its arguments.
QString sendFormat(const char *selector, const char *format, std::vector<Value> args)
{
    // The format must be the first message argument. The vector is taken by value, so this
    // insertion leaves the caller's table as it was.
    args.insert(args.begin(), Value(hk::str(format)));
    return hk::qstr(sendArgs<Obj>(cls("NSString"), sel(selector), Args(args)));
}

} // namespace

TEST(Strings, formats_table)
{
    struct Case
    {
        const char *format;
        std::vector<Value> args;
        const char *expected;
    };
    // In the rounding row 0.125 and 2.25 are exact in binary, so both are true ties and go to the
    // even digit: 0.12 and 2.2. %5.1f then pads 2.2 to five columns, and %-4d puts 7 at the left
    // of four. %08X fills 0xABCD up to 0000ABCD.
    const Case cases[] = {
        {"Tintora: Failed to load bundle: %@",
         {Value(hk::str("no code"))},
         "Tintora: Failed to load bundle: no code"},
        {"0x%08X:0x%08X:0x%08X",
         {Value(0x61756678), Value(0x64656c79), Value(0xABCD)},
         "0x61756678:0x64656C79:0x0000ABCD"},
        {"%@_%@", {Value(hk::str("Bypass")), Value(hk::str("{134, 398}"))}, "Bypass_{134, 398}"},
        {"%i items, %ld more, %lu left",
         {Value(3), Value(std::int64_t(-4)), Value(5)},
         "3 items, -4 more, 5 left"},
        {"%.2f|%5.1f|%-4d|", {Value(0.125), Value(2.25), Value(7)}, "0.12|  2.2|7   |"},
        {"%2$@ then %1$@", {Value(hk::str("a")), Value(hk::str("b"))}, "b then a"},
        {"nil is %@, 100%%", {Value(nullptr)}, "nil is (null), 100%"},
        {"%@", {Value(hk::number(42))}, "42"},
        {"%@", {Value(hk::number(true))}, "1"},
    };
    // A failure prints the format, which tells the rows apart.
    for (const Case &c : cases)
        EXPECT_EQ(sendFormat("stringWithFormat:", c.format, c.args), QString::fromUtf8(c.expected))
            << c.format;
    // Wider than any fixed buffer would be.
    EXPECT_EQ(sendFormat("stringWithFormat:", "[%600d]", {Value(1)}),
              QStringLiteral("[") + QString(599, QLatin1Char(' ')) + QStringLiteral("1]"));
    EXPECT_EQ(sendFormat("localizedStringWithFormat:", "%d dB", {Value(-6)}), "-6 dB");
}

TEST(Strings, tooFewArguments_raises)
{
    // Two placeholders and one argument: the formatter has to raise instead of reading past the
    // end of its arguments.
    EXPECT_THROW(sendFormat("stringWithFormat:", "%@ and %@", {Value(hk::str("one"))}), rt::Exception);
}

TEST(Strings, equalityHashAndReadings)
{
    const Obj a = hk::str("12.0.1"), b = hk::str("12.0.1"), c = hk::str("12.x");
    EXPECT_TRUE(send<bool>(a, "isEqual:"_sel, b.get()));
    // Comparing with an object of another class gives false and does not raise.
    EXPECT_FALSE(send<bool>(a, "isEqual:"_sel, hk::number(12).get()));
    // Dictionaries find a key by hash first and equality second, so equal strings with different
    // hashes would lose entries.
    EXPECT_EQ(send<std::int64_t>(a, "hash"_sel), send<std::int64_t>(b, "hash"_sel));
    // Reading stops at the first character that cannot belong to a whole number: "12.x" gives 12,
    // and "x", with no leading digits, gives 0.
    EXPECT_EQ(send<std::int64_t>(c, "intValue"_sel), 12);
    EXPECT_EQ(send<std::int64_t>(hk::str("x"), "intValue"_sel), 0);
    EXPECT_EQ(send<std::int64_t>(a, "length"_sel), 6);
    EXPECT_TRUE(send<bool>(hk::str("Buttons.AudioPlugIn_Group"), "hasPrefix:"_sel,
                           hk::str("Buttons.AudioPlugIn").get()));
    EXPECT_FALSE(send<bool>(a, "hasPrefix:"_sel, hk::str("").get())); // the platform's answer for ""
    // "12.0.1" splits into "12", "0" and "1". The size is asserted before parts[2] is read, since
    // a shorter list would be indexed past its end.
    const std::vector<Obj> parts =
        hk::items(send<Obj>(a, "componentsSeparatedByString:"_sel, hk::str(".").get()));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(hk::qstr(parts[2]), "1");
    // A trailing slash does not count as an empty last component.
    EXPECT_EQ(hk::qstr(send<Obj>(hk::str("/a/b/"), "lastPathComponent"_sel)), "b");
    EXPECT_EQ(hk::qstr(send<Obj>(hk::str("/a"), "stringByAppendingPathComponent:"_sel,
                                 hk::str("Tintora/Helper").get())),
              "/a/Tintora/Helper");
    EXPECT_EQ(hk::qstr(send<Obj>(hk::str("/a"), "className"_sel)), "NSString");
    // The text has 6 characters, so a start of 7 lies beyond even the end position.
    EXPECT_THROW(send(a, "substringFromIndex:"_sel, 7), rt::Exception);
    // The start is valid here and only the length is negative, so checking the location alone
    // would not be enough.
    EXPECT_THROW(send(a, "substringWithRange:"_sel, Range{2, -1}), rt::Exception);
    // Readings saturate instead of wrapping around.
    EXPECT_EQ(send<std::int64_t>(hk::str("99999999999999999999"), "integerValue"_sel), INT64_MAX);
    // intValue clamps to 32 bits although the test reads the answer as 64: -99999999999 would fit
    // the wider type but still gives INT32_MIN.
    EXPECT_EQ(send<std::int64_t>(hk::str("-99999999999"), "intValue"_sel), INT32_MIN);
}

// A real outside the 64-bit range, or NaN, as a property list from outside can hold: the whole-number
// readings give the nearest end (0 for NaN), as the string readings do, never an undefined conversion.
TEST(Numbers, realsPastTheIntegerRange_readAsTheNearestEnd)
{
    struct Row
    {
        double value;
        std::int64_t integer;
    };
    // 9223372036854775808.0 is 2^63, one more than INT64_MAX, which a double cannot hold exactly;
    // a check written as value > INT64_MAX would round the limit up and let it through. Its
    // negative is exactly INT64_MIN and fits. -2.75 is cut towards zero, to -2.
    const Row rows[] = {{1e300, INT64_MAX},
                        {-1e300, INT64_MIN},
                        {std::numeric_limits<double>::infinity(), INT64_MAX},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {9223372036854775808.0, INT64_MAX},
                        {-9223372036854775808.0, INT64_MIN},
                        {-2.75, -2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        const Obj n = hk::number(row.value);
        EXPECT_EQ(send<std::int64_t>(n, "integerValue"_sel), row.integer);
        EXPECT_EQ(send<std::int64_t>(n, "longLongValue"_sel), row.integer);
    }
}

TEST(Collections, arraysRefuseNilAndCheckIndices)
{
    Obj list = send<Obj>(cls("NSMutableArray"), "array"_sel);
    send(list, "addObject:"_sel, hk::str("a").get());
    EXPECT_THROW(send(list, "addObject:"_sel, nullptr), rt::Exception);
    // With one element, index 1 equals the count and is the first one refused.
    EXPECT_THROW(send(list, "objectAtIndex:"_sel, 1), rt::Exception);
    EXPECT_EQ(send<std::int64_t>(list, "indexOfObject:"_sel, hk::str("a").get()), 0);
    // INT64_MAX is the platform's "not found" answer, so callers must compare with it and not test
    // for a negative index.
    EXPECT_EQ(send<std::int64_t>(list, "indexOfObject:"_sel, hk::str("b").get()), INT64_MAX);
    // An immutable array answers no mutation.
    Obj frozen = send<Obj>(list, "copy"_sel);
    EXPECT_FALSE(respondsToSelector(frozen, "addObject:"_sel));
    // Equality goes by contents, across the mutable and the immutable class.
    EXPECT_TRUE(send<bool>(frozen, "isEqual:"_sel, list.get()));
}

TEST(Collections, sortNumbersInPlace)
{
    // Reals and an integer are mixed on purpose: compare: has to order them by numeric value,
    // giving 1, 2.0, 3.5.
    Obj list = hk::mutableArray({hk::number(3.5), hk::number(1), hk::number(2.0)});
    send(list, "sortUsingSelector:"_sel, "compare:"_sel);
    const auto v = hk::items(list);
    EXPECT_EQ(send<double>(v[0], "doubleValue"_sel), 1.0);
    EXPECT_EQ(send<double>(v[2], "doubleValue"_sel), 3.5);
}

TEST(Collections, dictionaryKeysByValue)
{
    Obj d = send<Obj>(cls("NSMutableDictionary"), "dictionary"_sel);
    send(d, "setObject:forKey:"_sel, hk::number(1).get(), hk::str("key").get());
    send(d, "setObject:forKey:"_sel, hk::number(2).get(), hk::str("key").get()); // replaces
    send(d, "setObject:forKey:"_sel, hk::str("int").get(), hk::number(7).get());
    // Three insertions leave two entries, because the second one under "key" replaced the first.
    EXPECT_EQ(send<std::int64_t>(d, "count"_sel), 2);
    EXPECT_EQ(send<std::int64_t>(send<Obj>(d, "objectForKey:"_sel, hk::str("key").get()), "intValue"_sel), 2);
    // This lookup works only if 7 and 7.0 also have the same hash.
    EXPECT_EQ(hk::qstr(send<Obj>(d, "objectForKey:"_sel, hk::number(7.0).get())), "int"); // 7 == 7.0
    // A nil value raises; it does not act as a removal.
    EXPECT_THROW(send(d, "setObject:forKey:"_sel, nullptr, hk::str("k").get()), rt::Exception);
    send(d, "removeObjectForKey:"_sel, hk::str("key").get());
    EXPECT_FALSE(send<Obj>(d, "objectForKey:"_sel, hk::str("key").get()));
    EXPECT_EQ(hk::qstr(send<Obj>(d, "objectForKey:"_sel, hk::number(7).get())), "int");
}

TEST(Collections, plistRoundTripKeepsKinds)
{
    PlistDict dict{{"enabled", true},
                   {"count", qint64(3)},
                   {"opacity", 0.75},
                   {"name", "Default"},
                   {"list", PlistArray{qint64(1), "two"}},
                   {"blob", QByteArray("\x01\x02", 2)}};
    const Obj o = hk::fromPlist(PlistValue(dict));
    EXPECT_TRUE(send<bool>(hk::objectForKey(o, "enabled"), "boolValue"_sel));
    EXPECT_EQ(hk::toPlist(o), PlistValue(dict));
    // The kind is checked by itself, since boolValue would also read the number 1 as true.
    EXPECT_TRUE(hk::toPlist(hk::objectForKey(o, "enabled")).isBool());
}

TEST(Blocks, carryValuesAndRunOnce)
{
    int calls = 0;
    // The block captures calls by reference, so it must not be run after this test returns.
    Obj b = hk::block([&](Args args) {
        ++calls;
        return Value(args.empty() ? 0 : args[0].toInteger() * 2);
    });
    const Value arg(21);
    EXPECT_EQ(hk::callBlock(b, Args(&arg, 1)).toInteger(), 42);
    // Calling a null block yields an empty value, and the count below stays at the one real call.
    EXPECT_EQ(hk::callBlock(nullptr).kind(), ValueKind::None);
    EXPECT_EQ(calls, 1);
}
