/*
 * Exercises the JSON reader and writer, json::parse and json::serialize, with PlistValue as the
 * tree on both sides. A parse gives an optional, which holds nothing when the text is refused, so
 * the tests assert that it has a value before they look inside. Accepted texts are compared with
 * trees built by hand, and written text with literal bytes. The tests share no state and can run
 * in any order.
 */
#include "foundation/json.h"

#include <gtest/gtest.h>
#include <limits>

TEST(Json, keepsBooleansIntegersAndRealsApart)
{
    // 3 and 3.0 are the same number, so the kind has to come from the spelling: a fraction or an
    // exponent makes a real, which is why 1e2 counts as one although it is whole.
    const auto v = json::parse(R"({"b": true, "i": 3, "r": 3.0, "e": 1e2, "n": -7, "s": "x", "z": null})");
    ASSERT_TRUE(v);
    const PlistDict &d = v->toDict();
    EXPECT_TRUE(d.value("b").isBool());
    EXPECT_TRUE(d.value("i").isInteger());
    EXPECT_TRUE(d.value("r").isReal());
    EXPECT_TRUE(d.value("e").isReal());
    EXPECT_EQ(d.value("n").toInteger(), -7);
    // A JSON null must be kept as an entry and not dropped; this line proves the entry, the next
    // one its kind.
    EXPECT_TRUE(d.contains("z"));
    EXPECT_TRUE(d.value("z").isNull());
}

TEST(Json, roundTripKeepsTypesAndKeyOrder)
{
    // The members guard against different losses: 1.0 would come back as an integer if it were
    // written as 1, zeta before alpha shows that keys are not sorted, and 1e-300 vanishes if too
    // few digits are written.
    const PlistValue original(PlistDict{
        {"zeta", PlistValue(1.0)},
        {"alpha", PlistValue(false)},
        {"list", PlistValue(PlistArray{PlistValue(0.1), PlistValue(-2), PlistValue("tab\t\"quote\" é ✓")})},
        {"nested", PlistValue(PlistDict{{"x", PlistValue(1e-300)}})},
    });
    for (bool pretty : {false, true}) {
        const auto back = json::parse(json::serialize(original, pretty));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, original);
        // Order and kinds are checked apart from equality, so the test does not depend on how
        // strictly the comparison of two trees treats them.
        EXPECT_EQ(back->toDict().keys(), original.toDict().keys());
        EXPECT_TRUE(back->toDict().value("zeta").isReal());
        EXPECT_TRUE(back->toDict().value("alpha").isBool());
    }
}

// Members of nested objects and arrays belong to their own container, whatever comes after them;
// a repeated key keeps its first place and its last value.
TEST(Json, nestedMembersStayInTheirOwnContainer)
{
    // The outer name is set once at the start and again after the nested containers have closed.
    // Several inner objects have a name too, so a reader that lost track of the level would
    // overwrite the wrong one.
    const auto v = json::parse(R"({"name": "root", "children": [
        {"name": "a", "children": [{"name": "a1", "keyPaths": ["x", "y"]}, {}, []], "after": 1},
        [[], [1, [2, [3]], 4], {"name": "deep", "name": "deeper"}],
        {"name": "b", "children": []}
    ], "name2": {"name": {"name": "n"}}, "tail": [5, {"k": 6}], "name": "last"})");
    ASSERT_TRUE(v);
    const PlistValue expected(PlistDict{
        {"name", PlistValue("last")},
        {"children",
         PlistValue(PlistArray{
             PlistValue(PlistDict{
                 {"name", PlistValue("a")},
                 {"children", PlistValue(PlistArray{
                                  PlistValue(PlistDict{{"name", PlistValue("a1")},
                                                       {"keyPaths", PlistValue(PlistArray{
                                                                        PlistValue("x"), PlistValue("y")})}}),
                                  PlistValue(PlistDict()), PlistValue(PlistArray())})},
                 {"after", PlistValue(1)}}),
             PlistValue(
                 PlistArray{PlistValue(PlistArray()),
                            PlistValue(PlistArray{
                                PlistValue(1),
                                PlistValue(PlistArray{PlistValue(2), PlistValue(PlistArray{PlistValue(3)})}),
                                PlistValue(4)}),
                            PlistValue(PlistDict{{"name", PlistValue("deeper")}})}),
             PlistValue(PlistDict{{"name", PlistValue("b")}, {"children", PlistValue(PlistArray())}})})},
        {"name2", PlistValue(PlistDict{{"name", PlistValue(PlistDict{{"name", PlistValue("n")}})}})},
        {"tail", PlistValue(PlistArray{PlistValue(5), PlistValue(PlistDict{{"k", PlistValue(6)}})})},
    });
    EXPECT_EQ(*v, expected);
    // The order is name, children, name2, tail: name stays first although its final value is read
    // after tail.
    EXPECT_EQ(v->toDict().keys(), expected.toDict().keys());
    EXPECT_EQ(v->toDict().value("children").toArray().at(0).toDict().keys(),
              (QStringList{"name", "children", "after"}));
}

TEST(Json, refusesMalformedAndTooDeepText)
{
    // The texts break different rules: input that ends early, a trailing comma, a missing colon, a
    // cut-off literal, a leading zero, text left over after the top value, an unknown escape, and
    // numbers without digits after the point, the sign or the exponent.
    const char *cases[] = {"",           "{",         "[1,]", "{\"a\" 1}", "tru", "01x", "\"unterminated",
                           "{\"a\":1}}", "[\"\\x\"]", "1.",   "-",         "[1e]"};
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(json::parse(QByteArray(c)).has_value());
    }
    // The brackets are not closed, so there is no value to find at any depth; what counts is that
    // the parser returns at all.
    QByteArray deep(100000, '[');
    EXPECT_FALSE(json::parse(deep).has_value()); // refused, not a stack overflow
}

TEST(Json, refusesMoreValuesThanTheLimit)
{
    // Every element counts, empty containers and scalars alike, and so does the enclosing list.
    struct Case
    {
        // JSON text of one element; the test repeats it and joins the copies with commas in a
        // single array.
        const char *element;
        int elements;
        bool reads;
    };
    // With a limit of ten, nine {} and the enclosing array make 10 and read, while ten make 11 and
    // are refused. An element [1] counts twice, so four of them give 1 + 4 * 2 = 9 and five give
    // 11.
    const Case cases[] = {
        {"{}", 9, true},
        {"{}", 10, false},
        {"[]", 10, false},
        {"1", 10, false},
        {"[1]", 5, false},
        {"[1]", 4, true},
        // A string is one value, whatever it holds behind an escaped quote or backslash.
        {R"("q\"{[:,1")", 9, true},
        {R"("q\"{[:,1")", 10, false},
        {R"("back\\")", 9, true},
    };
    json::ParseOptions options;
    options.maxValues = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.element) + " x" + std::to_string(c.elements));
        QByteArrayList parts(c.elements, QByteArray(c.element));
        EXPECT_EQ(json::parse("[" + parts.join(',') + "]", options).has_value(), c.reads);
    }
    // Values inside an object count too.
    EXPECT_FALSE(json::parse(R"({"a":[1,2,3],"b":{"c":[4,5,6,7]}})", options).has_value());
    // Exactly ten: the outer object, a with its three numbers, b, and c with its three numbers are
    // 1 + 4 + 1 + 4. Keys are not counted. The refused text above has one number more.
    EXPECT_TRUE(json::parse(R"({"a":[1,2,3],"b":{"c":[4,5,6]}})", options).has_value());
}

TEST(Json, decodesEscapesAndSurrogatePairs)
{
    // The raw literal leaves the escapes for the parser to decode. The units d83c and dfb5 are two
    // halves of one character and must join into U+1F3B5.
    const auto v = json::parse(R"(["\u00e9\ud83c\udfb5\n\/"])");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->toArray().at(0).toString(), QStringLiteral("é🎵\n/"));
}

// Plain runs of a string are taken whole: text before, between and after escapes, multi-byte
// characters inside runs, and a control character inside a run still refuses the document.
TEST(Json, stringsMixingPlainRunsAndEscapesReadWhole)
{
    struct Case
    {
        const char *json;
        // The decoded text, or nullopt where the document must be refused.
        std::optional<QString> text;
    };
    const Case cases[] = {
        {R"("")", QString()},
        {R"("plain")", QStringLiteral("plain")},
        {"\"caf\xc3\xa9 \xf0\x9f\x8e\xb5\"", QStringLiteral("café 🎵")},
        {R"("a\nb")", QStringLiteral("a\nb")},
        {R"("\tlead")", QStringLiteral("\tlead")},
        {R"("trail\"")", QStringLiteral("trail\"")},
        {R"("x\u00e9y\\z")", QStringLiteral("xéy\\z")},
        {"\"bad\x01run\"", std::nullopt},
        {R"("unterminated)", std::nullopt},
    };
    for (const Case &c : cases) {
        // Inside an array the string must also end at the right place, or the closing bracket is
        // not found.
        const auto v = json::parse(QByteArray("[") + c.json + "]");
        ASSERT_EQ(v.has_value(), c.text.has_value()) << c.json;
        if (c.text) {
            EXPECT_EQ(v->toArray().at(0).toString(), *c.text) << c.json;
        }
    }
}

TEST(Json, serializeWritesTextAsUtf8WithJsonEscapes)
{
    // Expected bytes: UTF-8 (RFC 3629) and the JSON escapes (RFC 8259); a character outside the
    // basic plane is one four-byte sequence, not two replacement marks.
    struct Case
    {
        QString text;
        // Expected bytes with the quotes included, so that they serve both as a value and as a
        // key.
        QByteArray json;
    };
    // A high surrogate followed by an ordinary letter has no partner. It becomes one question
    // mark, and the b after it must not be swallowed.
    QString loneSurrogate = QStringLiteral("a");
    loneSurrogate.append(QChar(0xD83C));
    loneSurrogate.append(QLatin1Char('b'));
    const Case cases[] = {
        {QStringLiteral("plain ASCII"), "\"plain ASCII\""},
        {QStringLiteral("q\"b\\s/"), "\"q\\\"b\\\\s/\""},
        {QStringLiteral("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\""},
        {QString(QChar(0x01)) + QChar(0x1F), "\"\\u0001\\u001f\""},
        {QStringLiteral("é✓"), "\"\xC3\xA9\xE2\x9C\x93\""},
        {QStringLiteral("🎵 Group 😀"), "\"\xF0\x9F\x8E\xB5 Group \xF0\x9F\x98\x80\""},
        {QStringLiteral("\U0010FFFF"), "\"\xF4\x8F\xBF\xBF\""},
        {loneSurrogate, "\"a?b\""}, // not text that UTF-8 can hold
        {QString(), "\"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(json::serialize(PlistValue(c.text)), c.json);
        // Keys must go through the same escaping as values.
        EXPECT_EQ(json::serialize(PlistValue(PlistDict{{c.text, PlistValue(1)}})), "{" + c.json + ":1}");
    }
    const QString music = QStringLiteral("🎵 Group");
    const auto back = json::parse(json::serialize(PlistValue(PlistArray{PlistValue(music)})));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toArray().at(0).toString(), music);
}

TEST(Json, serializeWritesIntegersInDecimal)
{
    // The smallest value has no positive counterpart in 64 bits, so a writer that first negates
    // and then prints digits would overflow on it.
    const std::pair<qint64, QByteArray> cases[] = {
        {0, "0"},
        {-7, "-7"},
        {100, "100"},
        {std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {std::numeric_limits<qint64>::min(), "-9223372036854775808"},
    };
    for (const auto &[n, text] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(json::serialize(PlistValue(n)), text);
    }
}
