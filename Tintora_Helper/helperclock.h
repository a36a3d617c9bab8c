#pragma once

#include "foundation/clock.h"

// The helper's time: "now" for the relaunch windows and delayed blocks on the main thread, on the
// application's one clock. Tests install a clock they move by hand, so no test waits out the 5 s,
// 8 s or 0.3 s steps.
using HelperClock = Clock;
using SystemHelperClock = SystemClock;
