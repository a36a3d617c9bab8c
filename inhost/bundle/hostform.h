#pragma once

#include <atomic>

// Which form of the host's classes the loaded build was made for. One build is loaded per
// process; the oldest build sets its form before it registers anything, since its hosts' mixer and
// arrange classes differ from the later ones in a few details.
namespace bundle {

inline std::atomic<bool> g_oldestHostForm{false};

inline bool oldestHostForm()
{
    return g_oldestHostForm.load(std::memory_order_relaxed);
}

// The build for host 11.1 and later, which its hosts load late (after launch, from 12.0.1): it asks
// the selected-theme gate where the base build relies on the entry's one answer, and nowhere else.
inline std::atomic<bool> g_lateHostForm{false};

inline bool lateHostForm()
{
    return g_lateHostForm.load(std::memory_order_relaxed);
}

} // namespace bundle
