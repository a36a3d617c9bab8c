#pragma once

// The runtime is one shared library per process; everything else is built with hidden symbols so
// only this API crosses the library boundary (and its exception type is caught by identity).
#define RT_EXPORT __attribute__((visibility("default")))
