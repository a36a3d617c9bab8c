/*
 * Checks the three-way version comparison on a table of pairs, then the predicates built on its
 * result. Each pair is compared in both orders, so the table needs no mirrored rows.
 */
#include "common/versioncompare.h"

#include <gtest/gtest.h>

using namespace CompareToVersion;

TEST(CompareToVersion, comparesPartsAsNumbers)
{
    struct Case
    {
        const char *a, *b;
        int expected;
    };
    const Case cases[] = {
        {"12.0", "12.0.0", 0},     {"12.0.0", "12.0.1", -1},
        {"12.1", "12.0.1", 1},     {"9.10", "9.9", 1},
        {"12.x", "12.0", 0},       {"12.0.0.1", "12.0.1", -1},
        {"12.0.0.1", "12.0.0", 1}, {"10.8", "10.8.0", 0},
        {"1.2", "1.2", 0},         {"", "0", 0},
        {"10.7.5b", "10.7.5", 0},  {"2", "10", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareToVersion(c.a, c.b), c.expected);
        EXPECT_EQ(compareToVersion(c.b, c.a), -c.expected);
    }
}

TEST(CompareToVersion, predicatesFollowTheComparison)
{
    EXPECT_TRUE(isOlderThanVersion("12.0.0", "12.0.1"));
    EXPECT_TRUE(isNewerThanVersion("12.1", "12.0.1"));
    EXPECT_TRUE(isEqualToVersion("12.0", "12.0.0"));
    // Equality has to satisfy both inclusive predicates, even when the two texts differ in length.
    EXPECT_TRUE(isEqualOrOlderThanVersion("12.0", "12.0.0"));
    EXPECT_TRUE(isEqualOrOlderThanVersion("11.9", "12"));
    EXPECT_FALSE(isEqualOrOlderThanVersion("12.0.1", "12.0.0"));
    EXPECT_TRUE(isEqualOrNewerThanVersion("12.0.1", "12.0.1"));
    EXPECT_FALSE(isEqualOrNewerThanVersion("12.0.0.1", "12.0.1"));
}
