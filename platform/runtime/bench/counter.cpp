/*
 * Supplies the counter whose virtual call adds one to its argument.
 */
#include "counter.h"

namespace {
struct PlusOne final : Counter
{
    std::int64_t next(std::int64_t value) override { return value + 1; }
};
} // namespace

std::unique_ptr<Counter> makeCounter()
{
    return std::make_unique<PlusOne>();
}
