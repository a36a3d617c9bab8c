/*
 * Turns records of method changes into text and hands out or clears the log in the shared state,
 * under the runtime mutex.
 */
#include "swaplog.h"

#include "runtimestate.h"

namespace rt {

namespace {
std::string methodText(bool classMethod, const std::string &cls, const std::string &selector)
{
    return std::string(classMethod ? "+[" : "-[") + cls + " " + selector + "]";
}
} // namespace

std::string SwapRecord::description() const
{
    // Indexed by Kind, so the order must match the enum.
    static const char *const verbs[] = {"add", "replace", "exchange", "set", "category"};
    std::string text =
        std::string(verbs[static_cast<int>(kind)]) + " " + methodText(classMethod, className, selector);
    if (kind == Kind::ExchangeImplementations)
        text += " " + methodText(otherClassMethod, otherClassName, otherSelector);
    if (!succeeded)
        text += " failed";
    return text;
}

std::vector<SwapRecord> swapLog()
{
    // The copy is made before the lock is released, so callers can read it while other threads
    // log.
    std::lock_guard lock(state().mutex);
    return state().swapLog;
}

std::vector<std::string> swapLogDescriptions()
{
    std::vector<std::string> out;
    // Formats a copy, with the mutex already free.
    for (const SwapRecord &r : swapLog())
        out.push_back(r.description());
    return out;
}

void clearSwapLog()
{
    std::lock_guard lock(state().mutex);
    state().swapLog.clear();
}

} // namespace rt
