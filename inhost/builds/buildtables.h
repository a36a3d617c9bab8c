#pragma once

#include "categorytable.h"

#include <span>

// What each build of the bundle installs at its entry, in its order, and the host classes it binds:
// a host lacking one of them cannot load the build.
namespace helperbuilds {

std::span<const bundle::CategoryRow> oldestTable();
std::span<const bundle::CategoryRow> table10_7();
std::span<const bundle::CategoryRow> table10_7_5();
std::span<const bundle::CategoryRow> table10_8();
std::span<const bundle::CategoryRow> table11_1();
// The 11.1 build's table on hosts from 11.2: the legend items' swap first in the NSViewController
// row, and the dynamic scale images' row last.
std::span<const bundle::CategoryRow> table11_1From11_2();

std::span<const char *const> oldestBoundClasses();
std::span<const char *const> boundClasses10_7();
std::span<const char *const> boundClasses10_7_5();
std::span<const char *const> boundClasses10_8();
std::span<const char *const> boundClasses11_1();

// The first of the classes that the running host lacks; null when it has them all.
const char *firstMissingClass(std::span<const char *const> classes);

} // namespace helperbuilds
