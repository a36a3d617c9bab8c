/*
 * Checks which property-list values count as valid colours and how the answer changes with the
 * host version. The first test puts one table of values to two hosts in turn, with a small
 * dictionary in which references are looked up. The second covers a version outside the known ones
 * and the function that tells booleans from numbers. The host is started before its Utility is
 * asked, because the answers depend on its version.
 */
#include "testsupport/portingfixture.h"

#include <gtest/gtest.h>

TEST(ColourTest, kindsReferencesPrefixesAndNumbers)
{
    // Self refers to itself, and A and B to each other, so a lookup without a stop would never
    // return. Chain reaches a real colour through Background.
    const PlistDict d{
        {"AssetSets",
         PlistValue(PlistDict{
             {"Colors",
              PlistValue(PlistDict{
                  {"TrackHeader", PlistValue(PlistDict{{"Background", PlistValue("sRGBColor:{1,2,3,100}")},
                                                       {"Bad", PlistValue("NotAColour")}})},
                  {"Self", PlistValue("AssetRef:Colors.Self")},
                  {"A", PlistValue("AssetRef:Colors.B")},
                  {"B", PlistValue("AssetRef:Colors.A#x")},
                  {"Chain", PlistValue("AssetRef:Colors.TrackHeader.Background")},
              })}})},
        {"MAMixer", PlistValue(PlistDict{})},
    };
    struct Case
    {
        PlistValue value;
        // Expected answers on 10.6.3 and 10.7.0. They differ only for the MAMixer prefix, which
        // the newer host accepts.
        bool at16, at17;
    };
    const Case cases[] = {
        {PlistValue("sRGBColor:{1,2,3,100}"), true, true},
        {PlistValue("GrayColor:{1,100}"), true, true},
        {PlistValue("CustomSymbolRGBImage:{k,1,0,0,1,1,1}"), true, true},
        {PlistValue("rgba(1,2,3,0.5)"), false, false}, // readable, but not a kind the host keeps
        {PlistValue("AssetRef:Colors.TrackHeader.Background#more text"), true, true},
        {PlistValue("AssetRef:Colors. TrackHeader .Background"), true, true},
        {PlistValue("AssetRef:Colors.Chain"), true, true},
        {PlistValue("AssetRef:Colors.TrackHeader.Bad"), false, false},
        {PlistValue("AssetRef:Colors.TrackHeader.Missing"), false, false},
        {PlistValue("AssetRef:Colors.Self"), false, false},
        {PlistValue("AssetRef:Colors.A"), false, false}, // a loop through two references ends
        {PlistValue("MAMixer:sRGBColor:{1,2,3,100}"), false, true},
        {PlistValue("MAGUI:sRGBColor:{1,2,3,100}"), true, true},
        {PlistValue("Nowhere:sRGBColor:{1,2,3,100}"), false, false},
        {PlistValue("plain"), false, false},
        {PlistValue(true), true, true},
        {PlistValue(100), false, false},
        {PlistValue(1.0), false, false},
        {PlistValue(), false, false},
    };
    for (const char *version : {"10.6.3", "10.7.0"}) {
        Utility &u = startWithHost(version);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(version) + " " + c.value.debugText().toStdString());
            EXPECT_EQ(u.isValidColorString(c.value, d), QString(version) == "10.6.3" ? c.at16 : c.at17);
        }
    }
}

TEST(ColourTest, booleansAreInvalidOnHostsTheTableDoesNotKnow)
{
    Utility &u = startWithHost("10.4");
    EXPECT_FALSE(u.isValidColorString(PlistValue(true), {}));
    // The stored type decides, not the value: false is a boolean, the integer 1 is not.
    EXPECT_TRUE(Utility::isNumberTypeBool(PlistValue(false)));
    EXPECT_FALSE(Utility::isNumberTypeBool(PlistValue(1)));
}
