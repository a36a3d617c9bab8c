#pragma once

// Cases run once per host version are named by it: "Host12_0_1" for "12.0.1" (a case name takes
// letters, digits and underscores only).
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

inline std::string hostVersionCaseName(const testing::TestParamInfo<const char *> &info)
{
    std::string name = std::string("Host") + info.param;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

} // namespace testsupport
