#pragma once

#include <cstdint>
#include <memory>

// The virtual-call side of the comparison. Its implementation lives in another file so the
// compiler cannot see which override runs and turn the call into an inlined direct one.
struct Counter
{
    virtual ~Counter() = default;
    virtual std::int64_t next(std::int64_t value) = 0;
};

std::unique_ptr<Counter> makeCounter();
