/*
 * Checks which source of the release wins and that releases compare by number. The environment
 * variable and the value set in code are process-wide, so the fixture clears both before and after
 * each test; a variable inherited from the calling shell would otherwise break the default case.
 */
#include "system/systemversion.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

class SystemVersion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::unsetenv("TINTORA_SYSTEM_VERSION");
        systeminfo::setSystemVersion({});
    }
    void TearDown() override
    {
        ::unsetenv("TINTORA_SYSTEM_VERSION");
        systeminfo::setSystemVersion({});
    }
};

} // namespace

TEST_F(SystemVersion, defaultsTo15_whenNothingIsSet)
{
    EXPECT_EQ(systeminfo::systemVersion(), "15.0");
    EXPECT_TRUE(systeminfo::isAtLeast("13"));
    EXPECT_TRUE(systeminfo::isAtLeast("10.15"));
    EXPECT_FALSE(systeminfo::isAtLeast("15.1"));
}

TEST_F(SystemVersion, codeSettingWinsOverTheEnvironment)
{
    ::setenv("TINTORA_SYSTEM_VERSION", "12.6", 1);
    EXPECT_EQ(systeminfo::systemVersion(), "12.6");
    systeminfo::setSystemVersion("10.14");
    EXPECT_EQ(systeminfo::systemVersion(), "10.14");
    // The variable was still set underneath, so clearing the override uncovers 12.6 and not the
    // default.
    systeminfo::setSystemVersion({});
    EXPECT_EQ(systeminfo::systemVersion(), "12.6");
}

TEST_F(SystemVersion, releasesCompareByNumberNotByText)
{
    struct Case
    {
        const char *system, *asked;
        bool atLeast;
    };
    // As text, "9.0" and "10.9" would both sort after "10.15"; by number 9 is below 10, and 9 is
    // below 15. The extra part makes 10.15.7 newer than 10.15.
    for (const Case &c : {Case{"10.14", "10.15", false}, Case{"10.15", "10.15", true},
                          Case{"10.15.7", "10.15", true}, Case{"12.6", "13", false}, Case{"13", "13", true},
                          Case{"9.0", "10.15", false}, Case{"10.9", "10.15", false}}) {
        SCOPED_TRACE(std::string(c.system) + " >= " + c.asked);
        systeminfo::setSystemVersion(c.system);
        EXPECT_EQ(systeminfo::isAtLeast(c.asked), c.atLeast);
    }
}
