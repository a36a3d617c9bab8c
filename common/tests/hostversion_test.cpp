/*
 * Checks the lookup from host version to numeric code, then the syntax test for short versions.
 * The first test takes its expectations from the table itself; the second holds codes as literals,
 * independent of it.
 */
#include "common/hostversion.h"

#include <gtest/gtest.h>

TEST(HostVersion, everyRowOfTheTableGivesItsCode)
{
    for (const hostversion::Entry &e : hostversion::kVersionCodes) {
        SCOPED_TRACE(e.version);
        EXPECT_EQ(hostversion::codeForVersion(QLatin1String(e.version)), e.code);
    }
}

TEST(HostVersion, versionsBetweenAndAroundTheRows)
{
    struct Case
    {
        const char *version;
        int code;
    };
    const Case cases[] = {
        {"12.0.1", 33}, {"12.1", 33},  {"13.0", 33},   {"12.0", 32},    {"12.0.0.1", 32},
        {"11.2.3", 31}, {"11.0", 29},  {"10.8.0", 27}, {"10.7.10", 26}, {"10.6", 13},
        {"10.5", 10},   {"10.4.9", 0}, {"", 0},        {"9", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(hostversion::codeForVersion(QLatin1String(c.version)), c.code);
    }
}

TEST(HostVersion, wellFormedShortVersionsAreDigitsAndDots)
{
    for (const char *good : {"12", "12.0", "10.7.8", "12.0.0.1"})
        EXPECT_TRUE(hostversion::isWellFormedShortVersion(QLatin1String(good))) << good;
    // Four parts are the limit, so 1.2.3.4.5 fails.
    for (const char *bad :
         {"", "12.", ".12", "12..0", "1.2.3.4.5", "12.0/../..", "12.0\n", "12 .0", "v12", "12.0-beta"})
        EXPECT_FALSE(hostversion::isWellFormedShortVersion(QLatin1String(bad))) << bad;
}
