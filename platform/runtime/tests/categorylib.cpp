// A small library holding categories, loaded by the category test with dlopen: its static
// registrars attach them as it loads.

#include "runtime/runtime.h"

namespace {

std::int64_t categoryGreeting(rt::Id, rt::Sel)
{
    return 2;
}
std::int64_t categoryFarewell(rt::Id, rt::Sel)
{
    return 3;
}
std::int64_t categoryMake(rt::Class *, rt::Sel)
{
    return 4;
}

const rt::MethodDefinition hostMethods[] = {rt::def<&categoryGreeting>("greeting"),
                                            rt::def<&categoryFarewell>("farewell")};
const rt::MethodDefinition hostClassMethods[] = {rt::def<&categoryMake>("make")};
const rt::MethodDefinition lateMethods[] = {rt::def<&categoryFarewell>("farewell")};

const rt::CategoryRegistrar hostCategory({"CatHost", "ThemeSupport", hostMethods, hostClassMethods});
const rt::CategoryRegistrar lateCategory({"CatLate", "ThemeSupport", lateMethods});

} // namespace
