#pragma once

#include <mutex>
#include <utility>

namespace rt {

// A once token: the first call of once() with a token runs the work; every other call, from any
// thread, waits for it and then does nothing. If the work throws, the token stays unused.
using OnceToken = std::once_flag;

template<class F> void once(OnceToken &token, F &&work)
{
    std::call_once(token, std::forward<F>(work));
}

} // namespace rt
