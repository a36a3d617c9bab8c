#pragma once

// hostkit is one shared library per process, like the runtime: everything is built with hidden
// symbols and only this API crosses the library boundary.
#define HK_EXPORT __attribute__((visibility("default")))
