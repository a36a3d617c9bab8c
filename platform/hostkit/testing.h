#pragma once

// Hooks for tests of in-host code. The host-facing settings (clock, mouse, alerts, URL opening)
// are in hostservices.h; these only observe.

#include "hostkitexport.h"

#include <QString>
#include <functional>

namespace hk::testing {

// Receives every line logged through nsLog (the platform's NSLog); empty stops it.
HK_EXPORT void setLogSink(std::function<void(const QString &line)> sink);
// Runs what is queued on the main queue (the Qt event loop) until nothing is left, for at most
// maxRounds passes. Call on the main thread.
HK_EXPORT void drainMainQueue(int maxRounds = 100);

} // namespace hk::testing
