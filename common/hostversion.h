#pragma once

#include <QString>
#include <array>
#include <string_view>

// The host version code: a small integer per host release that every deliverable branches on.
namespace hostversion {

struct Entry
{
    const char *version;
    int code;
};

// Newest first; the first entry the short version equals or exceeds gives the code.
inline constexpr std::array<Entry, 24> kVersionCodes{{
    {"12.0.1", 33}, {"12.0.0", 32}, {"11.1.0", 31}, {"11.0.1", 30}, {"11.0.0", 29}, {"10.8.1", 28},
    {"10.8", 27},   {"10.7.9", 26}, {"10.7.8", 25}, {"10.7.7", 24}, {"10.7.6", 23}, {"10.7.5", 22},
    {"10.7.4", 21}, {"10.7.3", 20}, {"10.7.2", 19}, {"10.7.1", 18}, {"10.7.0", 17}, {"10.6.3", 16},
    {"10.6.2", 15}, {"10.6.1", 14}, {"10.6.0", 13}, {"10.5.2", 12}, {"10.5.1", 11}, {"10.5.0", 10},
}};

constexpr int kOldestSupportedCode = 10;

// The code of a release in the table above; a version the table lacks does not compile.
consteval int code(std::string_view version)
{
    for (const Entry &e : kVersionCodes) {
        if (std::string_view(e.version) == version)
            return e.code;
    }
    throw "version missing from kVersionCodes";
}

// The releases the deliverables branch on, by name rather than by number.
inline constexpr int k10_7_0 = code("10.7.0");
inline constexpr int k10_7_8 = code("10.7.8");
inline constexpr int k10_8 = code("10.8");
inline constexpr int k11_0_0 = code("11.0.0");
inline constexpr int k11_1_0 = code("11.1.0");
inline constexpr int k12_0_0 = code("12.0.0");
inline constexpr int k12_0_1 = code("12.0.1");
inline constexpr char kHostBundleIdentifier[] = "com.apple.logic10";

// 0 for an empty text or anything older than 10.5.0.
int codeForVersion(const QString &shortVersion);

// A short version usable in folder names: digits and dots only, one to four numbers.
bool isWellFormedShortVersion(const QString &shortVersion);

} // namespace hostversion
