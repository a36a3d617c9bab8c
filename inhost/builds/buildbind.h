#pragma once

#include "categorytable.h"

#include <span>

// What every build does when the selector binds it: check that the host has each class the build
// binds, then register the build's classes and categories with the build's own entry table.
namespace helperbuilds {

// The name of the first bound class the host lacks (nothing registered then); null once bound.
const char *bindBuild(std::span<const char *const> boundClasses, std::span<const bundle::CategoryRow> table);

} // namespace helperbuilds

// The one symbol a build exports, which the selector calls after loading it.
#define TINTORA_HELPER_BUILD_BIND(bound, table)                                                              \
    extern "C" __attribute__((visibility("default"))) const char *tintoraHelperBind()                        \
    {                                                                                                        \
        return helperbuilds::bindBuild(bound, table);                                                        \
    }
