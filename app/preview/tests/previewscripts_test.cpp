/*
 * Pins the exact text of the script calls that previewscripts builds, and the encoding of the
 * variable map that such a call can carry. Both tests walk a table of cases and name the running
 * one with a scoped trace, so one mismatch does not hide the cases after it. No page runs here:
 * only strings are compared, and a change of spacing or escaping counts as a failure.
 */
#include "previewscripts.h"

#include <gtest/gtest.h>

namespace {

using namespace previewscripts;

TEST(PreviewScripts, texts_matchPageFunctionsByteForByte)
{
    struct Case
    {
        const char *name;
        QString actual;
        const char *expected;
    };
    // The indent is part of each expected text and differs between functions. setVarColorValue
    // adds the leading -- and # itself, so 12 and FF00807F go in bare; updateSymbols given empty
    // lists still yields one empty string per array.
    const Case cases[] = {
        {"setVarColorValues", setVarColorValues("eyJ9"), R"(   setVarColorValues("eyJ9");)"},
        {"setVarColorValue", setVarColorValue(QStringLiteral("12"), QStringLiteral("FF00807F")),
         R"(                                setVarColorValue("--12", "#FF00807F");)"},
        {"initializeVarColors", initializeVarColors("e30="), R"(        initializeVarColors("e30=");)"},
        {"initializeVarColors empty", initializeVarColors(QByteArray()),
         R"(        initializeVarColors("");)"},
        {"updateSymbols",
         updateSymbols({QStringLiteral("SVGImages/knob#cap"), QStringLiteral("SVGImages/fader?x")},
                       {QStringLiteral("./SVGImages/knob/classic/cap.html"),
                        QStringLiteral("./SVGImages/fader/default.html")},
                       {QString(), QStringLiteral("--7:--2400;9:2405")}),
         R"(        updateSymbols(["SVGImages/knob#cap","SVGImages/fader?x"], ["./SVGImages/knob/classic/cap.html","./SVGImages/fader/default.html"], ["","--7:--2400;9:2405"]);)"},
        {"updateSymbols empty", updateSymbols({}, {}, {}), R"(        updateSymbols([""], [""], [""]);)"},
        {"updateSymbols escapes",
         updateSymbols({QStringLiteral("a\"b")}, {QStringLiteral("c\\d")},
                       {QStringLiteral("e\nf\"]);alert(1);//")}),
         R"(        updateSymbols(["a\"b"], ["c\\d"], ["e\nf\"]);alert(1);//"]);)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual.toStdString(), std::string(c.expected));
    }
}

TEST(PreviewScripts, encodeVariableMap_isPaddedBase64OfCompactJson)
{
    struct Case
    {
        CssVariables map;
        const char *json;
    };
    // Keys come out in text order, not number order: 12 stands before 3 although the map lists 3
    // first.
    const Case cases[] = {
        {{}, "{}"},
        {{{QStringLiteral("12"), QStringLiteral("#FF0000FF")}}, R"({"12":"#FF0000FF"})"},
        {{{QStringLiteral("3"), QStringLiteral("var(--12)")},
          {QStringLiteral("12"), QStringLiteral("#00000000")}},
         R"x({"12":"#00000000","3":"var(--12)"})x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QByteArray encoded = encodeVariableMap(c.map);
        EXPECT_EQ(encoded, QByteArray(c.json).toBase64());
        EXPECT_FALSE(encoded.contains('\n'));
        // Padding fills the last group of four: the 34 bytes of the third map give 48 characters.
        EXPECT_EQ(encoded.size() % 4, 0);
    }
    // A published Base64 figure: "{}" is "e30=".
    EXPECT_EQ(encodeVariableMap({}), QByteArray("e30="));
}

} // namespace
